# The fax variant of the sample driver: the folder DRIVER copied to FAX with, under names of their
# own (installed drivers share one folder, and the printer on the plain sample keeps its files):
# - the description with the device mode set to direct fax and the job type Fax by default, so that
#   a job's header sends it as a fax, with the cover sheet's settings COVER_INC (qvsamplefax.dxd);
# - the device data packed by PACK from DDD_SOURCE with glyph tables for its fonts, so that the
#   cover's text block can be drawn in them (qvsamplefax.ddd, .cdd and the .cfg beside them);
# and the cover drawing RAW that the device data names. Files no longer in DRIVER leave FAX too.
# Run with -DDRIVER=... -DFAX=... -DRAW=... -DCOVER_INC=... -DDDD_SOURCE=... -DPACK=...
cmake_minimum_required(VERSION 3.21)
file(MAKE_DIRECTORY ${FAX})
file(GLOB built ${DRIVER}/*)
get_filename_component(coverInclude ${COVER_INC} NAME)
set(names qvsample.raw qvsamplefax.dxd qvsamplefax.ddd qvsamplefax.cdd qvsamplefax.cfg ${coverInclude})
foreach(source IN LISTS built)
  if(IS_DIRECTORY ${source})
    continue()
  endif()
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "qvsample.dxd")
    # sed keeps the description's CR LF line ends byte for byte (file(READ)/file(WRITE) would not).
    execute_process(COMMAND sed -e "s/^\\*RMDeviceMode: PRINTER/*RMDeviceMode: DIRECTFAX/"
                            -e "/^\\*Feature: JobType\r\\?$/,/^}/s/^\\( *\\*DefaultOption: \\)NormalPrint/\\1Fax/"
                            -e "$a *INCLUDE: ${coverInclude}\r" ${source}
                    OUTPUT_FILE ${FAX}/qvsamplefax.dxd.new RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot make the fax description from ${source}")
    endif()
    file(COPY_FILE ${FAX}/qvsamplefax.dxd.new ${FAX}/qvsamplefax.dxd ONLY_IF_DIFFERENT)
    file(REMOVE ${FAX}/qvsamplefax.dxd.new)
  elseif(name STREQUAL "qvsample.ddd" OR name STREQUAL "qvsample.cdd")
    continue()
  elseif(name STREQUAL "qvsample.cfg")
    file(COPY_FILE ${source} ${FAX}/qvsamplefax.cfg ONLY_IF_DIFFERENT)
  else()
    list(APPEND names ${name})
    file(COPY_FILE ${source} ${FAX}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
file(COPY_FILE ${RAW} ${FAX}/qvsample.raw ONLY_IF_DIFFERENT)
file(COPY_FILE ${COVER_INC} ${FAX}/${coverInclude} ONLY_IF_DIFFERENT)
execute_process(COMMAND sed -e "/^font /s/ face=/ glyphs=direct face=/" ${DDD_SOURCE}
                OUTPUT_FILE ${FAX}/qvsamplefax_ddd.txt RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${PACK} ${FAX}/qvsamplefax_ddd.txt ${FAX}/qvsamplefax.ddd RESULT_VARIABLE failed)
endif()
file(REMOVE ${FAX}/qvsamplefax_ddd.txt)
if(failed)
  message(FATAL_ERROR "cannot pack the fax device data from ${DDD_SOURCE}")
endif()
file(GLOB present ${FAX}/*)
foreach(file IN LISTS present)
  get_filename_component(name ${file} NAME)
  if(NOT name IN_LIST names)
    file(REMOVE ${file})
  endif()
endforeach()
