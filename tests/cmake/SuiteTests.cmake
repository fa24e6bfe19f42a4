# Registers one ctest test per GoogleTest suite of an executable, found when ctest runs (so a
# rebuilt executable's new suites are there without configuring again). A suite's cases share
# one process: what a suite makes once (SetUpTestSuite: clips, a program copy, an sshd) is
# made once, and a window suite starts one QApplication, not one per case.
#
#   add_suite_tests(TARGET <exe target> [FILTER <gtest filter>] LABELS <labels...>
#                   [ENDTOEND <suites...>] [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
#
# Suites named in ENDTOEND get the label "endtoend" as well: their work is done by external
# programs (ffmpeg, the real program, sshd), so the sanitizer pass leaves them to the plain one.
# Each suite writes its GoogleTest JSON report into <build>/test-results/, from which the test
# script counts the cases run.
function(add_suite_tests)
    cmake_parse_arguments(ARG "" "TARGET;FILTER;TIMEOUT" "LABELS;ENDTOEND;ENVIRONMENT" ${ARGN})
    if(NOT ARG_FILTER)
        set(ARG_FILTER "*")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 1500)
    endif()
    string(MAKE_C_IDENTIFIER "${ARG_TARGET}_${ARG_FILTER}" key)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${key}_suites.cmake")
    set(results "${PROJECT_BINARY_DIR}/test-results")
    set(environment "${ARG_ENVIRONMENT}")
    set(labels "${ARG_LABELS}")
    file(GENERATE OUTPUT "${script}" CONTENT "
set(exe \"$<TARGET_FILE:${ARG_TARGET}>\")
if(NOT EXISTS \"\${exe}\")
    add_test(${ARG_TARGET}_NOT_BUILT \"\${exe}\")
    return()
endif()
execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env QT_QPA_PLATFORM=offscreen \"\${exe}\"
                        --gtest_list_tests \"--gtest_filter=${ARG_FILTER}\"
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    add_test(${ARG_TARGET}_CANNOT_LIST \"\${exe}\" --gtest_list_tests)
    return()
endif()
string(REGEX MATCH \"-.*$\" negative \"${ARG_FILTER}\")
if(negative)
    string(SUBSTRING \"\${negative}\" 1 -1 negative)
    set(negative \":-\${negative}\")
endif()
string(REPLACE \"\\n\" \";\" lines \"\${listing}\")
set(endtoend \"${ARG_ENDTOEND}\")
foreach(line IN LISTS lines)
    if(line MATCHES \"^([^ #][^ #]*)\\\\.\")
        set(suite \"\${CMAKE_MATCH_1}\")
        string(REGEX REPLACE \"^.*/\" \"\" plain \"\${suite}\")
        set(name \"\${suite}\")
        string(REPLACE \"/\" \".\" file \"\${suite}\")
        add_test(\"\${name}\" \"\${exe}\" \"--gtest_filter=\${suite}.*\${negative}\"
                 \"--gtest_output=json:${results}/\${file}.json\")
        set(suite_labels \"${labels}\")
        if(plain IN_LIST endtoend)
            list(APPEND suite_labels endtoend)
        endif()
        set_tests_properties(\"\${name}\" PROPERTIES LABELS \"\${suite_labels}\"
                             ENVIRONMENT \"${environment}\" TIMEOUT ${ARG_TIMEOUT})
    endif()
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
