# darvel_add_test(name SOURCES a.cpp … LIBS lib …): one QTest executable, registered with
# CTest and run offscreen, on a 1600 × 1000 screen (tests/support/offscreen.json).
function(darvel_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test darvel_testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen.json;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()
