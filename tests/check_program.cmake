# Runs one program and checks its exit status, standard output and error stream:
#   cmake -DPROGRAM=... "-DARGS=a;b" -DSTATUS=0 "-DSTDOUT=regex" "-DSTDERR=regex" -P check_program.cmake
# Both streams are matched with trailing white space removed; an empty regex means the stream must be
# empty. Regexes hold no line breaks (they do not survive the command line): "." matches one.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE got_stdout ERROR_VARIABLE got_stderr
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
set(problems "")
if(NOT "${status}" STREQUAL "${STATUS}")
  string(APPEND problems "status ${status}, expected ${STATUS}\n")
endif()
function(check_stream name got want)
  if("${want}" STREQUAL "")
    if(NOT "${got}" STREQUAL "")
      set(problems "${problems}${name} should be empty\n" PARENT_SCOPE)
    endif()
  elseif(NOT "${got}" MATCHES "${want}")
    set(problems "${problems}${name} does not match: ${want}\n" PARENT_SCOPE)
  endif()
endfunction()
check_stream(stdout "${got_stdout}" "${STDOUT}")
check_stream(stderr "${got_stderr}" "${STDERR}")
if(problems)
  message(FATAL_ERROR "${problems}--- stdout:\n${got_stdout}\n--- stderr:\n${got_stderr}")
endif()
