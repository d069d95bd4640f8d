#pragma once
// Analyses of medical data (PR908CXR with the XML text of I_XML_X03): prepare
// into two DBF files and refresh a schema from them. The XML text travels in
// the memo file of "I_XML_X03".
#include <QString>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// "code_908 in ('POR','AND') and" for the filter 'POR','AND' (or POR,AND);
// empty for "%" or an empty filter.
QString pogojAnaliz(const QString &filter);

// Gives a newly made, empty DBF with memo fields its memo file (version 0x83 and
// an empty .DBT), so that memo texts are kept whole. True when it has one now.
bool zagotoviMemo(const QString &dbfPath);

struct AnalizePriprava {
    QString filter = QStringLiteral("%");
    bool tudiUpdate = true; // cbAHCUpdate: records marked "*"
};
// Counters: edAHC908, edAHCXML.
void prepareMedicalAnalyses(QmtContext &c, const AnalizePriprava &p);

// Counters: ed908Novih, ed908Vseh, ed908Nap, ed908Popr and the same with XML.
QString refreshMedicalAnalyses(QmtContext &c, bool samoPreveri);

} // namespace vesk::qmt
