# Breaks the real string table one rule at a time and expects the generator to refuse each
# copy with a message naming the rule; the unbroken table must pass.
file(MAKE_DIRECTORY ${WORK})
file(READ ${STRINGS} table)

function(expect_generator table_text expected_message)
  file(WRITE ${WORK}/strings.txt "${table_text}")
  execute_process(
    COMMAND ${PYTHON} ${GENERATOR} --output ${WORK}/out.cpp --strings ${WORK}/strings.txt
    RESULT_VARIABLE result ERROR_VARIABLE message)
  if(expected_message STREQUAL "")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the real table was refused: ${message}")
    endif()
  elseif(result EQUAL 0 OR NOT message MATCHES "${expected_message}")
    message(FATAL_ERROR "expected a refusal matching '${expected_message}', got ${result}: ${message}")
  endif()
endfunction()

expect_generator("${table}" "")

string(REPLACE "6084 \"Alt+SysRq\"" "6084 \"Alt+Sys Rq\"" broken "${table}")
expect_generator("${broken}" "may hold only ASCII letters")

string(REPLACE "6087 \"Alt+RightCtrl\"" "6087 \"Alt+RCtrl\"" broken "${table}")
expect_generator("${broken}" "is not 'Alt\\+' followed by the name of a key alone")

string(REPLACE "6204 \"F1\"" "6204 \"F2\"" broken "${table}")
expect_generator("${broken}" "is also string")

string(REPLACE "6445 \"Ctrl+Shift+Key102\"" "6445 \"Ctrl+Shift+Key102LongName\"" broken "${table}")
expect_generator("${broken}" "longer than 20 characters")

string(REPLACE "6300 " "# 6300 " broken "${table}")
expect_generator("${broken}" "key name 6300 \\(key index 300\\) missing")
