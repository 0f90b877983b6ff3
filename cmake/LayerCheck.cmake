# corvane_check_layers(): fails the configure step when the layering of src/
# is broken. CORVANE_LAYERS lists the folders top first; folder <f> is the
# library corvane_<f>, and
#   - a library links only libraries of folders above its own (so no cycle
#     can form either),
#   - a file includes headers only from its own folder or folders above it,
#     named from src/ (no ".." step),
#   - the core side (CORVANE_CORE_LAYERS) neither links Qt nor includes a Qt
#     header,
#   - folders that stand side by side (CORVANE_SIBLING_LAYERS) neither link
#     nor include one another, though one is listed above the other,
#   - on the core side only the folder CORVANE_DBUS_LAYER talks D-Bus: no
#     other core folder includes a libsecret, GDBus or libdbus header or
#     links such a library (the window side has Qt's D-Bus module).

function(corvane_layer_index name out)
  list(FIND CORVANE_LAYERS "${name}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# Sets `out` to true when `name` and `other` are two different folders of
# CORVANE_SIBLING_LAYERS.
function(corvane_layers_are_siblings name other out)
  list(FIND CORVANE_SIBLING_LAYERS "${name}" first)
  list(FIND CORVANE_SIBLING_LAYERS "${other}" second)
  if(first GREATER -1 AND second GREATER -1 AND NOT name STREQUAL other)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# True in `out` when `header` (the text between the brackets) is a D-Bus
# header: libsecret's, GIO's GDBus ones, or libdbus's.
function(corvane_is_dbus_header header out)
  if(header MATCHES "^(libsecret/|dbus/|gio/gdbus)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Appends to the list named `out` what breaks the include rules in `file`,
# a file of src/<folder> (`shown` is its path under src/). A path with a
# ".." step is refused whatever it leads to: "../mail/x.h" or
# "news/../mail/x.h" would reach any folder past the order check.
function(corvane_check_includes folder file shown out)
  corvane_layer_index(${folder} own)
  list(FIND CORVANE_CORE_LAYERS ${folder} core)
  set(errors ${${out}})
  file(STRINGS ${file} includes REGEX "^#include [<\"]")
  foreach(line IN LISTS includes)
    set(path "")
    if(line MATCHES "^#include \"([^\"]*)\"")
      set(path "${CMAKE_MATCH_1}")
    endif()
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND errors "src/${shown} includes \"${path}\", a path with a .. step")
    elseif(path MATCHES "^([a-z]+)/")
      set(other ${CMAKE_MATCH_1})
      corvane_layer_index(${other} index)
      corvane_layers_are_siblings(${folder} ${other} siblings)
      if(index GREATER own)
        list(APPEND errors "src/${shown} includes ${other}/, below ${folder}/")
      elseif(siblings)
        list(APPEND errors "src/${shown} includes ${other}/, which stands beside ${folder}/")
      endif()
    elseif(core GREATER -1 AND line MATCHES "^#include <Q")
      list(APPEND errors "src/${shown} includes a Qt header; the core must not")
    elseif(line MATCHES "^#include <([^>]*)>")
      corvane_is_dbus_header("${CMAKE_MATCH_1}" dbus)
      if(dbus AND core GREATER -1 AND NOT folder STREQUAL "${CORVANE_DBUS_LAYER}")
        list(APPEND errors "src/${shown} includes a D-Bus header; in the core only ${CORVANE_DBUS_LAYER}/ may")
      endif()
    endif()
  endforeach()
  set(${out} ${errors} PARENT_SCOPE)
endfunction()

function(corvane_check_layers)
  set(errors "")
  foreach(folder IN LISTS CORVANE_LAYERS)
    set(lib corvane_${folder})
    if(NOT TARGET ${lib})
      continue()
    endif()
    corvane_layer_index(${folder} own)
    list(FIND CORVANE_CORE_LAYERS ${folder} core)

    get_target_property(direct ${lib} LINK_LIBRARIES)
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    set(deps "")
    foreach(dep IN LISTS direct interface)
      if(dep AND NOT dep MATCHES "-NOTFOUND$")
        list(APPEND deps "${dep}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES deps)
    foreach(dep IN LISTS deps)
      # Only the folders' libraries count (Qt adds targets of its own, such
      # as corvane_resources_resources_1, for the built-in help pages).
      if(dep MATCHES "^(\\$<LINK_ONLY:)?corvane_([a-z]+)>?$")
        set(other ${CMAKE_MATCH_2})
        if(other STREQUAL "core")
          if(core GREATER -1)
            list(APPEND errors "${lib} links corvane_core, which holds the whole core")
          endif()
          continue()
        endif()
        corvane_layer_index(${other} index)
        corvane_layers_are_siblings(${folder} ${other} siblings)
        if(index EQUAL -1)
          list(APPEND errors "${lib} links ${dep}, which is no folder of CORVANE_LAYERS")
        elseif(NOT index LESS own)
          list(APPEND errors "${lib} links ${dep}: ${other}/ is not above ${folder}/")
        elseif(siblings)
          list(APPEND errors "${lib} links ${dep}: ${other}/ stands beside ${folder}/")
        endif()
      elseif(core GREATER -1 AND dep MATCHES "Qt")
        list(APPEND errors "${lib} links ${dep}; the core must not link Qt")
      elseif(core GREATER -1 AND dep MATCHES "(secret|SECRET|dbus|DBus|DBUS)"
             AND NOT folder STREQUAL "${CORVANE_DBUS_LAYER}")
        list(APPEND errors "${lib} links ${dep}; in the core only corvane_${CORVANE_DBUS_LAYER} talks D-Bus")
      endif()
    endforeach()

    file(GLOB_RECURSE files ${CORVANE_SRC}/${folder}/*.h ${CORVANE_SRC}/${folder}/*.cpp)
    foreach(file IN LISTS files)
      file(RELATIVE_PATH shown ${CORVANE_SRC} ${file})
      corvane_check_includes(${folder} ${file} ${shown} errors)
    endforeach()
  endforeach()

  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "The layers of src/ are broken (order, top first: ${CORVANE_LAYERS}):\n  ${text}")
  endif()
endfunction()
