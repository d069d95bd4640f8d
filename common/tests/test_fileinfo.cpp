#include "common/IFileInfo.h"

#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(FileInfo, VersionPartsFollowTheFileVersion)
{
    struct Case {
        const char *fileVersion, *version, *release, *build;
    } cases[] = {
        {"7.0.1.12", "7.00", "1", "12"},
        {"10.12.3.4", "10.12", "3", "4"},
        {"7.5", "7.05", "", ""},
        {"7", "", "", ""},
    };
    for (const Case &c : cases) {
        TFileVersionStrings s;
        s.fileVersion = s.productVersion = QString::fromLatin1(c.fileVersion);
        const TIFileInfo fi("/nonexistent/x", s);
        EXPECT_EQ(fi.aiVersion(), c.version) << c.fileVersion;
        EXPECT_EQ(fi.aiRelease(), c.release) << c.fileVersion;
        EXPECT_EQ(fi.aiBuild(), c.build) << c.fileVersion;
    }
}

TEST(FileInfo, FileWithoutVersionInformation)
{
    // The source file itself; a compiler cache may leave __FILE__ relative.
    const TIFileInfo fi(QString::fromUtf8(VESK_SOURCE_DIR "/common/tests/test_fileinfo.cpp"));
    for (const QString &s : {fi.aiCompanyName(), fi.aiFileDescription(), fi.aiFileVersion(), fi.aiInternalName(),
                             fi.aiLegalCopyright(), fi.aiLegalTrademarks(), fi.aiOriginalFilename(),
                             fi.aiProductName(), fi.aiProductVersion(), fi.aiComments(), fi.aiVersion(),
                             fi.aiRelease(), fi.aiBuild()})
        EXPECT_EQ(s, "No file info.");
    EXPECT_TRUE(fi.aiFileDate().isValid());

    const TIFileInfo missing("/nonexistent/x");
    EXPECT_FALSE(missing.aiFileDate().isValid());
    EXPECT_EQ(missing.aiFileDateString(), "");
}

TEST(FileInfo, OwnExecutableCarriesTheBuildVersionAndDate)
{
    const QString exe = QFileInfo("/proc/self/exe").canonicalFilePath();
    const TIFileInfo fi(exe);
    EXPECT_EQ(fi.aiFileVersion(), VESK_VERSION_STRING);
    EXPECT_EQ(fi.aiFileDate(), QFileInfo(exe).lastModified());
}

TEST(FileInfo, CaptionShowsVersionAndShortDate)
{
    QLocale::setDefault(QLocale::c());
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 30));
    EXPECT_EQ(TIFileInfo::captionText("7.0.1.12", date), "     Ver.7.0.1.12 (5 Mar 2024) ");
    EXPECT_EQ(TIFileInfo::captionText("7.0.1.12", QDateTime()), "     Ver.7.0.1.12 () ");
    QLocale::setDefault(QLocale::system());
}

} // namespace
