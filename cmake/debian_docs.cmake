# SPDX-License-Identifier: GPL-3.0-or-later
# Writes what Debian wants in every package's documentation folder, at
# install time (so the changelog follows the commits without reconfiguring):
#   share/doc/<package>/copyright      the machine-readable copyright file
#   share/doc/<package>/changelog.gz   the version history, from git log
#   share/man/man1/<page>.1.gz         the package's manual pages
# Run by install(CODE) with VX_PACKAGE, VX_MAN_PAGES (configured pages),
# VX_SOURCE_DIR, VX_WORK_DIR, VX_VERSION, VX_RELEASE_DATE and VX_CONTACT set.
# gzip -9n: the best compression, without a name or time stamp, so the same
# input gives the same bytes.

# One "  * subject" item per commit, newest first, wrapped at 79 columns.
function(vx_changelog_items out)
  set(items "")
  execute_process(COMMAND git -C "${VX_SOURCE_DIR}" log --no-merges --format=%s OUTPUT_VARIABLE log
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR log STREQUAL "")
    set(log "Release ${VX_VERSION}.")
  endif()
  string(REPLACE ";" "," log "${log}")
  string(REPLACE "\n" ";" subjects "${log}")
  foreach(subject IN LISTS subjects)
    if(subject STREQUAL "")
      continue()
    endif()
    string(REPLACE " " ";" words "${subject}")
    set(line "  *")
    foreach(word IN LISTS words)
      string(LENGTH "${line} ${word}" width)
      if(width GREATER 79 AND NOT line MATCHES "^ +\\*?$")
        string(APPEND items "${line}\n")
        set(line "   ")
      endif()
      string(APPEND line " ${word}")
    endforeach()
    string(APPEND items "${line}\n")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

function(vx_gzip source destination)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${destination}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

set(doc "${VX_WORK_DIR}/${VX_PACKAGE}")
file(MAKE_DIRECTORY "${doc}")
vx_changelog_items(items)
execute_process(COMMAND date -u -R -d "${VX_RELEASE_DATE}" OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE "${doc}/changelog"
     "${VX_PACKAGE} (${VX_VERSION}) unstable; urgency=medium\n\n${items}\n -- ${VX_CONTACT}  ${stamp}\n")
vx_gzip("${doc}/changelog" "${doc}/changelog.gz")

# file(INSTALL) puts DESTDIR in front of the absolute destination itself.
set(prefix "${CMAKE_INSTALL_PREFIX}")
file(INSTALL "${VX_SOURCE_DIR}/data/debian/copyright" "${doc}/changelog.gz"
     DESTINATION "${prefix}/share/doc/${VX_PACKAGE}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(page IN LISTS VX_MAN_PAGES)
  get_filename_component(name "${page}" NAME)
  vx_gzip("${page}" "${doc}/${name}.gz")
  file(INSTALL "${doc}/${name}.gz" DESTINATION "${prefix}/share/man/man1"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
