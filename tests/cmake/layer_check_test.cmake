# The include rules of cmake/LayerCheck.cmake on small files, one case each:
# a file in a folder, what it includes, and whether that breaks the layers.
# Run as: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch> -P this file.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/LayerCheck.cmake)

set(CORVANE_CORE_LAYERS platform text net news mail)
set(CORVANE_LAYERS ${CORVANE_CORE_LAYERS} ui)
set(root ${WORK_DIR}/layer_check_cases)
file(REMOVE_RECURSE ${root})

set(failures "")
macro(layer_case name folder include broken)
  file(WRITE ${root}/${folder}/${name}.cpp "#include ${include}\nint ${name};\n")
  set(errors "")
  corvane_check_includes(${folder} ${root}/${folder}/${name}.cpp ${folder}/${name}.cpp errors)
  if(errors AND NOT ${broken})
    list(APPEND failures "${name}: refused: ${errors}")
  elseif(NOT errors AND ${broken})
    list(APPEND failures "${name}: let through")
  endif()
endmacro()

layer_case(FolderAbove news [["net/connection.h"]] FALSE)
layer_case(OwnFolder news [["news/news_session.h"]] FALSE)
layer_case(SystemHeader news "<string>" FALSE)
layer_case(FolderBelow net [["news/news_session.h"]] TRUE)
layer_case(ParentOfTheFile news [["../mail/send_mail.h"]] TRUE)
layer_case(ParentInsideThePath news [["news/../mail/send_mail.h"]] TRUE)
layer_case(ParentTwice net [["../../src/mail/send_mail.h"]] TRUE)
layer_case(DotsInAName news [["news/a..b.h"]] FALSE)
layer_case(QtInTheCore net "<QString>" TRUE)
layer_case(QtInTheWindowSide ui "<QString>" FALSE)

file(REMOVE_RECURSE ${root})
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layer check cases failed:\n  ${text}")
endif()
