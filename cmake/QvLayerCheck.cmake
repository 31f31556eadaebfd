# The framework's layer check: cmake -DQV_ROOT=<source tree> -P QvLayerCheck.cmake
#
# Every source and header under QV_ROOT/framework belongs to the layer of its folder, and may include
# only headers of its own layer or of a lower one (the platform is below them all). A file outside
# the table, an include of a framework folder outside the table, or an include of a higher layer
# fails the check with one line per fault.
#
#   layer 1  qv_framework_base       framework/description/support, framework/description/dxd,
#                                    framework/settings/stores
#   layer 2  qv_framework_model      framework/description/model, framework/constraints,
#                                    framework/settings/devmode
#   layer 3  qv_framework_jobheader  framework/jobheader
#   layer 4  the plug-ins and qvhost ui, render, host
set(QV_LAYERS
  framework/description/support 1
  framework/description/dxd 1
  framework/settings/stores 1
  framework/description/model 2
  framework/constraints 2
  framework/settings/devmode 2
  framework/jobheader 3
  ui 4
  render 4
  host 4)

if(NOT QV_ROOT)
  message(FATAL_ERROR "QvLayerCheck: set QV_ROOT to the source tree")
endif()

# The layer of a path relative to the tree ("" when no folder of the table holds it).
function(qv_layer_of path out)
  set(${out} "" PARENT_SCOPE)
  set(pairs ${QV_LAYERS})
  while(pairs)
    list(POP_FRONT pairs folder layer)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endwhile()
endfunction()

file(GLOB_RECURSE files RELATIVE ${QV_ROOT} ${QV_ROOT}/framework/*.h ${QV_ROOT}/framework/*.cpp)
set(faults)
foreach(file IN LISTS files)
  qv_layer_of(${file} layer)
  if(layer STREQUAL "")
    list(APPEND faults "${file} lies in no folder of the layer table")
    continue()
  endif()
  file(STRINGS ${QV_ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^(framework|ui|render|host)/")
      continue()
    endif()
    qv_layer_of(${header} target)
    if(target STREQUAL "")
      list(APPEND faults "${file} includes ${header}, which lies in no folder of the layer table")
    elseif(target GREATER layer)
      list(APPEND faults "${file} includes ${header} from a higher layer (${target} above ${layer})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Framework layering broken:\n  ${text}")
endif()
