// Which catalogue a locale installs, against the small "probe" catalogues
// this test carries under ":/i18n/".
#include "capture/shell/translation.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

using qx::captureplugin::loadTranslation;

namespace {

// Global because a Qt message handler is a plain function that gets no user data; SetUp empties
// the list, so a test sees only its own warnings.
QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings.append(text);
}

QString probe()
{
    // translate returns the source text when no installed catalogue has a translation, so getting
    // 你好 back means that no other language is in effect.
    return QCoreApplication::translate("Probe", "你好");
}

class LoadTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        warnings.clear();
        previous_ = qInstallMessageHandler(keepWarnings);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous_);
        QCoreApplication::removeTranslator(&translator);
    }

    QTranslator translator;

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(LoadTranslation, TheLocalesLanguageChoosesTheCatalogueAndTheDefaultLocale)
{
    struct Case {
        const char* locale;
        QLocale::Language language;
        const char* text;
    };
    // One translator goes through all rows without being removed in between, so each later row
    // also tests the switch from the row before. An empty locale counts as Chinese; de_DE gets
    // English both for the texts and for QLocale's default.
    const Case cases[] = {
        {"", QLocale::Chinese, "你好"},
        {"zh", QLocale::Chinese, "你好"},
        {"zh_TW", QLocale::Chinese, "你好"},
        {"en", QLocale::English, "Hello"},
        {"en_US", QLocale::English, "Hello"},
        {"de_DE", QLocale::English, "Hello"},
        {"ru", QLocale::Russian, "Привет"},
        {"ru_RU", QLocale::Russian, "Привет"},
    };
    for (const Case& c : cases) {
        loadTranslation(translator, QStringLiteral("probe"), QString::fromLatin1(c.locale));
        EXPECT_EQ(QLocale().language(), c.language) << c.locale;
        EXPECT_EQ(probe(), QString::fromUtf8(c.text)) << c.locale;
    }
    // The Chinese rows must not be logged as a missing catalogue either.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LoadTranslation, ChineseAfterAnotherLanguageTakesTheCatalogueAway)
{
    loadTranslation(translator, QStringLiteral("probe"), QStringLiteral("ru"));
    ASSERT_EQ(probe(), QStringLiteral("Привет"));
    loadTranslation(translator, QStringLiteral("probe"), QStringLiteral("zh_CN"));
    EXPECT_EQ(probe(), QStringLiteral("你好"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

TEST_F(LoadTranslation, AMissingCatalogueIsLoggedAndTheTextsStayChinese)
{
    loadTranslation(translator, QStringLiteral("absent"), QStringLiteral("en_GB"));
    EXPECT_EQ(probe(), QStringLiteral("你好"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    // The whole list is compared, so a second warning would fail too. The file name uses the
    // language alone: en_GB gives absent_en.qm.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Missing translation :/i18n/absent_en.qm")});
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
