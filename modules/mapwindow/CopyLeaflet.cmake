# Copies leaflet.js and leaflet.css from SRC to DST. Without them the files are
# written empty, so the pages build and show their loading error.
foreach(_name leaflet.js leaflet.css)
  if(EXISTS "${SRC}/${_name}")
    file(COPY_FILE "${SRC}/${_name}" "${DST}/${_name}" ONLY_IF_DIFFERENT)
  else()
    file(WRITE "${DST}/${_name}" "")
  endif()
endforeach()
