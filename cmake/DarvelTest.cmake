# darvel_add_test(name [CORE] [SERVER] SOURCES a.cpp … LIBS lib …): one QTest executable, registered
# with CTest and run offscreen, on a 1600 × 1000 screen (tests/support/offscreen.json). A CORE test
# checks a library without widgets and links nothing but that library: no fixture, no window code.
# SERVER: the test also needs the PostgreSQL server the test run starts (tests/support/pgserver.sh);
# it finds it through DARVEL_TEST_PG.
set(DARVEL_TEST_PG_DIR "${CMAKE_BINARY_DIR}/pgtest")
# Windows: the tests of the libraries without widgets, run under Wine by tools/windows/check
# (Z: is Wine's name for the Linux root, so the tests find their files through it; the runner
# gives Wine the folders of the DLLs).
set(DARVEL_WINDOWS_TESTS test_calendar test_commandline test_datacopy test_encryptedbackup test_downloader
    test_itembank test_clinicpassword test_proposecode test_score test_datafolder test_store test_files)
function(darvel_add_test name)
    cmake_parse_arguments(T "CORE;SERVER" "" "SOURCES;LIBS" ${ARGN})
    if(WIN32 AND NOT name IN_LIST DARVEL_WINDOWS_TESTS)
        # Declared, so that a test's own settings still apply, but neither built nor run.
        add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    if(T_CORE)
        target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    else()
        target_link_libraries(${name} PRIVATE Qt6::Test darvel_testsupport ${T_LIBS})
    endif()
    if(WIN32)
        # QtTest writes no console output under Wine: the result goes through a file.
        add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/tools/windows/run-test $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set(env "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen.json;LC_ALL=C.UTF-8")
    if(WIN32)
        set(env "QT_QPA_PLATFORM=offscreen:configfile=Z:${PROJECT_SOURCE_DIR}/tests/support/offscreen.json")
    endif()
    if(T_SERVER)
        list(APPEND env "DARVEL_TEST_PG=${DARVEL_TEST_PG_DIR}")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED pgserver)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
