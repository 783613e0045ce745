# tarvo-cli's bash completion, made at build time by a small program that reads the same
# job table and grammar as tarvo-cli: a new command or option shows up in the completion
# by itself.
add_executable(make-bash-completion
    cli/completion/make_bash_completion.cpp
    cli/completion/bash_completion.cpp cli/completion/bash_completion.h
    cli/cli_grammar.cpp cli/cli_grammar.h)
target_link_libraries(make-bash-completion PRIVATE tarvo_core)

set(TARVO_BASH_COMPLETION_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/tarvo-cli.bash-completion.in)
set(TARVO_BASH_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/completion/tarvo-cli)
add_custom_command(OUTPUT ${TARVO_BASH_COMPLETION}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/completion
    COMMAND make-bash-completion ${TARVO_BASH_COMPLETION_TEMPLATE} ${TARVO_BASH_COMPLETION}
    DEPENDS make-bash-completion ${TARVO_BASH_COMPLETION_TEMPLATE}
    COMMENT "Making tarvo-cli's bash completion from the job table"
    VERBATIM)
add_custom_target(tarvo-cli-completion ALL DEPENDS ${TARVO_BASH_COMPLETION})
