# Compiles the script API stubs as script pages see them (javac --release 8), checks
# with javap that every method has the table's descriptor, and runs a small program on
# the JVM-only BaseUtil to check what it prints.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(javac_flags --release 8 -encoding UTF-8 -proc:none -Xlint:all -Werror)

file(GLOB_RECURSE stubs ${SCRIPTS}/scriptAPI/*.java)
run(${JAVAC} ${javac_flags} -d ${WORK}/stubs ${stubs})
file(GLOB_RECURSE stub_classes ${WORK}/stubs/*.class)
run(${JAVAP} -s -p ${stub_classes})
file(WRITE ${WORK}/stubs.javap "${run_output}")
run(${STUBGEN} verify-javap ${WORK}/stubs.javap)

run(${JAVAC} ${javac_flags} -d ${WORK}/jvm ${SCRIPTS}/jvm/scriptAPI/baseAPI/BaseUtil.java ${PRINT_PROGRAM})
run(${JAVAP} -s -p ${WORK}/jvm/scriptAPI/baseAPI/BaseUtil.class)
file(WRITE ${WORK}/jvm.javap "${run_output}")
run(${STUBGEN} verify-javap ${WORK}/jvm.javap scriptAPI/baseAPI/BaseUtil)

# Whatever the JVM's own default charset, the output is UTF-8.
run(${CMAKE_COMMAND} -E env LC_ALL=C ${JAVA} -cp ${WORK}/jvm PrintOnJvm)
set(expected "a1 é 你好\nnull\n-\n")
if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "PrintOnJvm printed [${run_output}], expected [${expected}]")
endif()
