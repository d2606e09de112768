# Writes OUTPUT from HEAD, BODY and TAIL, in that order: one shape of the extension.
file(READ "${HEAD}" head)
file(READ "${BODY}" body)
file(READ "${TAIL}" tail)
file(WRITE "${OUTPUT}.part" "${head}${body}${tail}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
