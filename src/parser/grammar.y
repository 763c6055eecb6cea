/* The statement grammar of relsql, one rule per line. ";" and the end of
   input are the end marker, so no rule mentions them.

   Each rule's action names what the engine does when it reduces by it:
   STEP(step, node, inputs...) calls the generation step (sqlgen/steps.h)
   with the rule's result, which starts out as $1, and then the inputs: the
   rule's values ($2 to $5), constants that tell the step which rule it
   serves, and script (the script written and its dialect). node says how
   the rule makes its node of the operator tree (tree_build, parser/tree.h).
   bison writes the actions, in the order of the rules, into
   grammar_steps.h, which the engine includes (skeleton.m4).

   The textbook notation's statements start with TEXTBOOK, which the engine
   gives first when it reads that notation; no text makes it, so the keyword
   language's states and what they expect stay as they are. Its rules write
   no SQL: TREE(node) builds their node of the operator tree alone, and the
   statement's SQL is made from the tree (Parser::write_sql_of_tree). The
   engine reads a ";" where no statement can end as KEYS_END, which ends a
   grouping's keys: γ S#; count(*) → N (SP). Among its binary operators the
   joins, products, divisions and semijoins bind tightest, then CAP, then
   CUP and SETMINUS, left to right; a unary operator's operand is in brackets
   after its argument, which may stand in a subscript _{...}. */

%token IDENT REST WHERE AND LBR RBR RBR_COLON
%token DIVIDEBY UNION INTERSECT MINUS TIMES JOIN
%token EQ NE LT LE GT GE
%token TEXTBOOK SIGMA PI RHO GAMMA LEFT_ARROW RIGHT_ARROW SUB_OPEN KEYS_END
%token NATURAL_JOIN LEFT_JOIN RIGHT_JOIN FULL_JOIN LEFT_SEMIJOIN RIGHT_SEMIJOIN ANTIJOIN CROSS DIVIDE
%token CUP CAP SETMINUS OR NOT NUMBER QUOTED

%left UNION
%left INTERSECT
%left MINUS
%left TIMES
%left DIVIDEBY

%define lr.default-reduction consistent
%expect 0

%%

statement    : rel                            { STEP(statement_of_rel, root, script) }
             | setexpr                        { STEP(statement_of_set, root, script) }
             | TEXTBOOK tb_statement          { TREE(textbook_root) }
             ;
rel          : relation_ref                   { STEP(rel_of_reference, pass) }
             | restriction                    { STEP(query_of_restriction, pass, script) }
             | projection                     { STEP(as_is, pass) }
             | bracketed                      { STEP(rel_of_brackets, pass, script) }
             | rel where_clause               { STEP(restriction_after, restriction_after, $2, script) }
             | join_expr                      { STEP(query_of_join, pass) }
             ;
relation_ref : IDENT                          { STEP(relation_named, relation, script) }
             | IDENT IDENT                    { STEP(relation_aliased, relation, $2, script) }
             ;
join_expr    : join_chain where_clause        { STEP(join_where, join_where, $2) }
             ;
join_chain   : join_operand JOIN join_operand { STEP(join_first, join_first, $3, script) }
             | join_chain JOIN join_operand   { STEP(join_next, join_next, $3, script) }
             ;
join_operand : relation_ref                   { STEP(as_is, pass) }
             | bracketed                      { STEP(as_is, pass) }
             ;
setexpr      : rel UNION rel                  { STEP(union_of, union_of, rel, rel, $3, script) }
             | rel UNION setexpr              { STEP(union_of, union_of, rel, setexpr, $3, script) }
             | setexpr UNION rel              { STEP(union_of, union_of, setexpr, rel, $3, script) }
             | setexpr UNION setexpr          { STEP(union_of, union_of, setexpr, setexpr, $3, script) }
             | rel INTERSECT rel              { STEP(intersect_of, intersect_of, rel, rel, $3, script) }
             | rel INTERSECT setexpr          { STEP(intersect_of, intersect_of, rel, setexpr, $3, script) }
             | setexpr INTERSECT rel          { STEP(intersect_of, intersect_of, setexpr, rel, $3, script) }
             | setexpr INTERSECT setexpr      { STEP(intersect_of, intersect_of, setexpr, setexpr, $3, script) }
             | rel MINUS rel                  { STEP(minus_of, minus_of, rel, rel, $3, script) }
             | rel MINUS setexpr              { STEP(minus_of, minus_of, rel, setexpr, $3, script) }
             | setexpr MINUS rel              { STEP(minus_of, minus_of, setexpr, rel, $3, script) }
             | setexpr MINUS setexpr          { STEP(minus_of, minus_of, setexpr, setexpr, $3, script) }
             | rel TIMES rel                  { STEP(product_of, product, rel, rel, $3, script) }
             | rel TIMES setexpr              { STEP(product_of, product, rel, setexpr, $3, script) }
             | setexpr TIMES rel              { STEP(product_of, product, setexpr, rel, $3, script) }
             | setexpr TIMES setexpr          { STEP(product_of, product, setexpr, setexpr, $3, script) }
             | rel DIVIDEBY rel               { STEP(division_of, division, $3, script) }
             ;
bracketed    : bracketed IDENT                { STEP(brackets_aliased, alias, $2, script) }
             | LBR rel RBR                    { STEP(brackets_of_rel, inner, $2, script) }
             | LBR setexpr RBR                { STEP(brackets_of_set, inner, $2, script) }
             | LBR proj_spec RBR              { STEP(brackets_of_field_list, lone_list, $2, script) }
             ;
proj_spec    : LBR field_list RBR_COLON       { STEP(projection_list, none, $2) }
             ;
projection   : proj_spec IDENT                { STEP(projection_of_name, projection_of_name, $2, script) }
             | proj_spec restriction          { STEP(projection_of_restriction, projection, $2, script) }
             | proj_spec bracketed            { STEP(projection_of_brackets, projection, $2, script) }
             | proj_spec join_expr            { STEP(projection_of_join, projection, $2) }
             ;
restriction  : REST LBR rel RBR where_clause  { STEP(restriction_of, restriction, $3, $5, script) }
             ;
where_clause : WHERE condition                { STEP(where_of, none, $2) }
             ;
condition    : comparison                     { STEP(as_is, none) }
             | condition AND comparison       { STEP(conjunction, none, $3) }
             ;
comparison   : IDENT EQ operand               { STEP(comparison_of, comparison, equal, $3, script) }
             | IDENT NE operand               { STEP(comparison_of, comparison, not_equal, $3, script) }
             | IDENT GT operand               { STEP(comparison_of, comparison, greater, $3, script) }
             | IDENT GE operand               { STEP(comparison_of, comparison, greater_or_equal, $3, script) }
             | IDENT LT operand               { STEP(comparison_of, comparison, less, $3, script) }
             | IDENT LE operand               { STEP(comparison_of, comparison, less_or_equal, $3, script) }
             ;
operand      : '\'' IDENT '\''                { STEP(quoted_operand, quoted, $2) }
             | IDENT                          { STEP(as_is, none) }
             ;
field_list   : IDENT                          { STEP(first_field, item, script) }
             | IDENT IDENT                    { STEP(first_field_aliased, item, $2, script) }
             | field_list ',' IDENT           { STEP(next_field, item, $3, script) }
             | field_list ',' IDENT IDENT     { STEP(next_field_aliased, item, $3, $4, script) }
             ;

tb_statement : tb_expr                        { STEP(as_is, pass) }
             | IDENT LEFT_ARROW tb_expr       { TREE(assignment) }
             ;
tb_expr      : tb_meet                        { STEP(as_is, pass) }
             | tb_expr CUP tb_meet            { TREE(union_of) }
             | tb_expr SETMINUS tb_meet       { TREE(minus_of) }
             ;
tb_meet      : tb_joined                      { STEP(as_is, pass) }
             | tb_meet CAP tb_joined          { TREE(intersect_of) }
             ;
tb_joined    : tb_operand                     { STEP(as_is, pass) }
             | tb_joined NATURAL_JOIN tb_operand            { TREE(natural_join) }
             | tb_joined NATURAL_JOIN subscript tb_operand  { TREE(theta_join) }
             | tb_joined LEFT_JOIN tb_operand               { TREE(left_join) }
             | tb_joined LEFT_JOIN subscript tb_operand     { TREE(left_join) }
             | tb_joined RIGHT_JOIN tb_operand              { TREE(right_join) }
             | tb_joined RIGHT_JOIN subscript tb_operand    { TREE(right_join) }
             | tb_joined FULL_JOIN tb_operand               { TREE(full_join) }
             | tb_joined FULL_JOIN subscript tb_operand     { TREE(full_join) }
             | tb_joined LEFT_SEMIJOIN tb_operand           { TREE(left_semijoin) }
             | tb_joined RIGHT_SEMIJOIN tb_operand          { TREE(right_semijoin) }
             | tb_joined ANTIJOIN tb_operand                { TREE(antijoin) }
             | tb_joined CROSS tb_operand                   { TREE(product) }
             | tb_joined DIVIDE tb_operand                  { TREE(division) }
             ;
subscript    : SUB_OPEN formula '}'           { TREE(inner_part) }
             ;
tb_operand   : IDENT                          { TREE(named_relation) }
             | tb_bracketed                   { STEP(as_is, pass) }
             | SIGMA formula tb_bracketed                    { TREE(selection) }
             | SIGMA SUB_OPEN formula '}' tb_bracketed       { TREE(selection) }
             | PI items tb_bracketed                         { TREE(textbook_projection) }
             | PI SUB_OPEN items '}' tb_bracketed            { TREE(textbook_projection) }
             | RHO IDENT tb_bracketed                        { TREE(relation_rename) }
             | RHO SUB_OPEN IDENT '}' tb_bracketed           { TREE(relation_rename) }
             | RHO renames tb_bracketed                      { TREE(field_rename) }
             | RHO SUB_OPEN renames '}' tb_bracketed         { TREE(field_rename) }
             | GAMMA aggregates tb_bracketed                 { TREE(grouping) }
             | GAMMA SUB_OPEN aggregates '}' tb_bracketed    { TREE(grouping) }
             | GAMMA keys KEYS_END aggregates tb_bracketed   { TREE(grouping) }
             | GAMMA SUB_OPEN keys KEYS_END aggregates '}' tb_bracketed  { TREE(grouping) }
             ;
tb_bracketed : LBR tb_expr RBR                { TREE(inner) }
             ;
formula      : conjunct                       { STEP(as_is, pass) }
             | formula OR conjunct            { TREE(any_of) }
             ;
conjunct     : factor                         { STEP(as_is, pass) }
             | conjunct AND factor            { TREE(all_of) }
             ;
factor       : NOT factor                     { TREE(negation) }
             | LBR formula RBR                { TREE(inner_part) }
             | value EQ value                 { TREE(equal) }
             | value NE value                 { TREE(not_equal) }
             | value LT value                 { TREE(less) }
             | value LE value                 { TREE(less_or_equal) }
             | value GT value                 { TREE(greater) }
             | value GE value                 { TREE(greater_or_equal) }
             ;
value        : IDENT                          { STEP(as_is, none) }
             | NUMBER                         { STEP(as_is, none) }
             | QUOTED                         { STEP(as_is, none) }
             ;
items        : item                           { STEP(as_is, pass) }
             | items ',' item                 { STEP(as_is, pass) }
             ;
item         : IDENT                          { TREE(field_item) }
             | IDENT RIGHT_ARROW IDENT        { TREE(field_item) }
             | IDENT LEFT_ARROW IDENT         { TREE(field_item_renamed) }
             ;
renames      : renaming                       { STEP(as_is, pass) }
             | renames ',' renaming           { STEP(as_is, pass) }
             ;
renaming     : IDENT LEFT_ARROW IDENT         { TREE(field_item_renamed) }
             | IDENT RIGHT_ARROW IDENT        { TREE(field_item) }
             ;
keys         : IDENT                          { TREE(field_item) }
             | keys ',' IDENT                 { TREE(next_key) }
             ;
aggregates   : aggregate                      { STEP(as_is, pass) }
             | aggregates ',' aggregate       { STEP(as_is, pass) }
             ;
aggregate    : IDENT LBR '*' RBR              { TREE(aggregate) }
             | IDENT LBR IDENT RBR            { TREE(aggregate) }
             | IDENT LBR '*' RBR RIGHT_ARROW IDENT   { TREE(aggregate) }
             | IDENT LBR IDENT RBR RIGHT_ARROW IDENT { TREE(aggregate) }
             ;
