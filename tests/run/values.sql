-- Values of every kind, for the result formats.
CREATE TABLE V (K INTEGER, NAME TEXT, PRICE REAL, NOTE TEXT);
INSERT INTO V VALUES
  (1, 'plain', 2.5, NULL),
  (2, 'comma, and "quote"', -0.125, 'two' || char(10) || 'lines'),
  (3, 'Zürich ∩ Genève', 1e300 * 1e300, 'tab' || char(9) || 'and' || char(27) || '[31m escape'),
  (40000, NULL, NULL, ''),
  (5, CAST(x'eda080' AS TEXT), NULL, 'C1 control ' || CAST(x'c29b' AS TEXT) || '31m'),
  (6, 'carriage' || char(13) || 'return', 1e20, NULL);
-- 101 rows, the widest last.
CREATE TABLE W AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100)
  SELECT x AS N FROM c UNION ALL SELECT 1234567890;
