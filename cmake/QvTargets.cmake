# Shared helpers for the project's own targets.

# Warnings are errors in our own code only; generated sources are compiled by their own targets.
function(qv_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# One GoogleTest binary per module; the test sources sit in the module's tests/ folder.
# Usage: qv_add_test(NAME name SOURCES ... LIBS ...)
function(qv_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    qv_strict(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A module of the App library: a static, position-independent library with its own link list.
# App is the union of all modules (see app/CMakeLists.txt); tests link a module directly.
# Usage: qv_app_module(NAME qv_core SOURCES ... LIBS ...)
function(qv_app_module)
    cmake_parse_arguments(M "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${M_NAME} STATIC ${M_SOURCES})
    qv_strict(${M_NAME})
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    # Log lines name a source by its path inside app/, whatever the checkout's location.
    target_compile_options(${M_NAME} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/app/=)
    target_link_libraries(${M_NAME} PUBLIC ${M_LIBS})
    set_property(GLOBAL APPEND PROPERTY QV_APP_MODULES ${M_NAME})
endfunction()
