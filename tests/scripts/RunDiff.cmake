# Runs one test program on stage and on the JVM from the same class files and fails
# when their standard output differs.
#   -DSTAGE=... -DBUNDLE=... -DJAVA=... -DCLASSPATH=... -DFRAMES=N
execute_process(COMMAND ${STAGE} --bundle ${BUNDLE} --frames ${FRAMES} --headless
    OUTPUT_VARIABLE stage_out ERROR_VARIABLE stage_err RESULT_VARIABLE stage_rc)
execute_process(COMMAND ${JAVA} -cp ${CLASSPATH} launcher.StageLauncher ${FRAMES}
    OUTPUT_VARIABLE java_out ERROR_VARIABLE java_err RESULT_VARIABLE java_rc)
if(NOT stage_rc EQUAL 0)
    message(FATAL_ERROR "stage failed (${stage_rc}):\n${stage_err}")
endif()
if(NOT java_rc EQUAL 0)
    message(FATAL_ERROR "java failed (${java_rc}):\n${java_err}")
endif()
if(stage_err)
    message(FATAL_ERROR "stage reported diagnostics:\n${stage_err}")
endif()
if(NOT stage_out STREQUAL java_out)
    message(FATAL_ERROR "outputs differ\n--- stage\n${stage_out}\n--- java\n${java_out}")
endif()
if(stage_out STREQUAL "")
    message(FATAL_ERROR "the program printed nothing")
endif()
