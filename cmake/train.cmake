# The run that makes the profile (profile.cmake): the instrumented RELSQL
# translates bench/gen's mixed, nested and long corpora in every dialect,
# and the mixed one also with -q and checked against its tables
# (--schema), and the textbook notation's mixed corpus, leaving its counts
# in DATA. The corpora
# depend only on bench/gen's arguments, so every build trains alike.
file(REMOVE_RECURSE ${DATA})
foreach(corpus "mixed;20000" "nested;1000;--nested" "long;2000;--long" "textbook;20000;--textbook")
  list(POP_FRONT corpus name)
  execute_process(COMMAND ${PYTHON} ${GEN} ${corpus} OUTPUT_FILE ${WORK}/${name}.ra COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${PYTHON} ${GEN} --schema OUTPUT_FILE ${WORK}/schema.sql COMMAND_ERROR_IS_FATAL ANY)

function(translate corpus)
  execute_process(COMMAND ${RELSQL} ${ARGN} INPUT_FILE ${WORK}/${corpus}.ra
                  OUTPUT_FILE /dev/null ERROR_FILE /dev/null RESULT_VARIABLE status)
  if(NOT status MATCHES "^[01]$")  # 1: a statement was abandoned, as some are
    message(FATAL_ERROR "profile: relsql ${ARGN} < ${corpus}.ra ended with ${status}")
  endif()
endfunction()

foreach(dialect oracle standard postgresql sqlite mysql duckdb)
  foreach(corpus mixed nested long)
    translate(${corpus} --dialect=${dialect})
  endforeach()
endforeach()
translate(mixed -q)
foreach(dialect oracle sqlite)
  translate(mixed --dialect=${dialect} --schema=${WORK}/schema.sql)
endforeach()
translate(textbook --notation=textbook)
file(TOUCH ${WORK}/trained)
