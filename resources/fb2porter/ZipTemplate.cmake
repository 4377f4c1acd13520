# Packs the authored template folder into the zip archive that the converter embeds.
# cmake -DSRC=<template folder> -DOUT=<archive> -P ZipTemplate.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SRC}" "${SRC}/*")
list(SORT files)
file(REMOVE "${OUT}")
# A fixed time stamp keeps the archive the same from build to build.
file(ARCHIVE_CREATE OUTPUT "${OUT}" PATHS ${files} FORMAT zip MTIME "2026-01-01 00:00:00")
