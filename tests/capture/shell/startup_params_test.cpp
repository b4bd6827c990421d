/*
 * Checks how start-up settings are read from an initialize request and how the data folder is
 * settled. Requests are built from JSON text and the result is compared member by member; the
 * folder test also looks on the disk for the mode of what was created. Both tests steer the code
 * through environment variables of the whole process, so they unset them at the end.
 */
#include "capture/shell/startup_params.h"

#include "tests/host/temp_folder.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::captureplugin;

namespace {

// The params are pasted in as text, so a row can also hold something that is no object, such as 5.
QJsonObject initialize(const char* params)
{
    return QJsonDocument::fromJson(QByteArray("{\"id\":1,\"method\":\"initialize\",\"params\":") + params + "}")
        .object();
}

} // namespace

TEST(StartupParams, TakesTheInitializeMembersWithTheirDefaults)
{
    qputenv("QX_DATA_DIR", "/env/data");
    // The locale inside appearance wins over the outer one: ru and en give en. Members of the
    // wrong type count as absent, so 7, 3 and "yes" give zh, /env/data and false.
    struct Case {
        const char* params;
        const char* locale;
        const char* renderer;
        const char* dataDir;
        bool hostHotkeys;
    } cases[] = {
        {"{}", "zh", "", "/env/data", false},
        {"5", "zh", "", "/env/data", false},
        {R"({"locale":"ru"})", "ru", "", "/env/data", false},
        {R"({"locale":"ru","appearance":{"locale":"en","renderer":"software"}})", "en", "software", "/env/data", false},
        {R"({"appearance":{"renderer":"d3d11"},"dataDir":"/d","capabilities":{"hostHotkeys":true}})", "zh", "d3d11", "/d",
            true},
        {R"({"appearance":[],"locale":7,"dataDir":3,"capabilities":{"hostHotkeys":"yes"}})", "zh", "", "/env/data",
            false},
    };
    for (const auto& c : cases) {
        const StartupParams params = readStartupParams(initialize(c.params));
        EXPECT_EQ(params.appearance.value("locale").toString(), c.locale) << c.params;
        EXPECT_EQ(params.renderer, c.renderer) << c.params;
        EXPECT_EQ(params.dataDir, c.dataDir) << c.params;
        EXPECT_EQ(params.hostHotkeys, c.hostHotkeys) << c.params;
    }
    qunsetenv("QX_DATA_DIR");
    EXPECT_EQ(readStartupParams(initialize("{}")).dataDir, QString());
}

TEST(StartupParams, AnEmptyDataFolderBecomesAPrivateOneInTheUsersDataFolder)
{
    qx::testhost::TempFolder home;
    EXPECT_EQ(dataFolderOrDefault("/given"), "/given");

    qputenv("HOME", home.path().c_str());
    // A relative path is passed over, as the XDG rules ask, and the folder falls under HOME.
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    const QString fromHome = dataFolderOrDefault({});
    EXPECT_EQ(fromHome, QString::fromStdString(home / ".local/share/quillet/capture"));

    qputenv("XDG_DATA_HOME", (home / "xdg").c_str());
    const QString fromXdg = dataFolderOrDefault({});
    EXPECT_EQ(fromXdg, QString::fromStdString(home / "xdg/quillet/capture"));
    for (const QString& folder : {fromHome, fromXdg}) {
        struct stat st { };
        ASSERT_EQ(::stat(folder.toUtf8().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ::chmod((home / "xdg/quillet/capture").c_str(), 0755);
    // A folder that is already there, just opened to 0755, is brought back to 0700.
    EXPECT_EQ(dataFolderOrDefault({}), fromXdg);
    struct stat again { };
    ASSERT_EQ(::stat(fromXdg.toUtf8().constData(), &again), 0);
    EXPECT_EQ(again.st_mode & 0777, 0700u);

    // With neither variable there is no place for a default folder, and the answer is empty.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(dataFolderOrDefault({}), QString());
}
