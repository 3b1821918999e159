# darvel_add_test(name [CORE] SOURCES a.cpp … LIBS lib …): one QTest executable, registered with
# CTest and run offscreen, on a 1600 × 1000 screen (tests/support/offscreen.json). A CORE test
# checks a library without widgets and links nothing but that library: no fixture, no window code.
function(darvel_add_test name)
    cmake_parse_arguments(T "CORE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_CORE)
        target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    else()
        target_link_libraries(${name} PRIVATE Qt6::Test darvel_testsupport ${T_LIBS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen.json;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()
