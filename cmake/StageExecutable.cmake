# How the runtime's executables are linked. Their own symbols are exported so that a crash
# line can name the class and method of the frame that threw (the dynamic linker's address
# lookup sees exported symbols only); test programs that check crash lines link the same way.
function(stage_link_as_executable target)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

function(stage_add_executable name)
    add_executable(${name} ${ARGN})
    stage_link_as_executable(${name})
endfunction()
