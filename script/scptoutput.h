// The script output that status records carry, read back as the lines the script printed. A run-time hands
// a line longer than a record's room out in pieces and marks each record whose message ends in such a piece
// (kvpkt::StsMarks); the reader keeps that head and puts the next record's message after it. A record
// without marks (a controller's) ends its message with a whole line.
#pragma once
#include "kvscptcomm_global.h"
#include "packet/scptpacket.h"

#include <QByteArray>
#include <QString>

class KV_SCPT_COMM_EXPORT CScptOutputReader {
public:
    // A line's head is kept up to this size; a longer one is given out as it stands.
    static constexpr int kMaxOpenBytes = 1 << 20;

    // The lines the record completes, joined by line feeds, in *text; false when it completes none.
    bool Read(const TScptSts& sts, QString* text);
    // Forgets the head of a line whose rest will not come (the link was lost).
    void Reset() { m_open.clear(); }
    bool HasOpenLine() const { return !m_open.isEmpty(); }

    // The message bytes of one record: msgLen above 0 and watchLen 0..511; the text starts just past the
    // watch text's NUL and runs to its own NUL, never past the end of the record. False when it has none.
    static bool MessageBytes(const TScptSts& sts, QByteArray* bytes);

private:
    QByteArray m_open; // the head of a line whose rest is still to come
};
