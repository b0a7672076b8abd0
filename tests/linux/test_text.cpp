/*
 * Compares the program's language-dependent texts with a hand-written list of what each must say
 * in French and in English, so a changed or swapped entry in the tables shows up as a mismatch.
 * Further checks cover the edges of the lookup: item numbers outside a table, language ids that
 * are neither French nor English, and the encoding of accented letters. The last test feeds sample
 * messages to the function that finishes the text of an error box. The tests share only the
 * constant list and need no window or drive.
 */
#include "app/Dialogs.h"
#include "text/Text.h"

#include <gtest/gtest.h>

using text::Table;

namespace {

// One expected entry. Items count from 1 within their table, and the number is passed to the
// lookup as it stands.
struct Row {
    Table table;
    int item;
    const char* french;
    const char* english;
};

// Every language-dependent text, as the program must show it.
const Row kTexts[] = {
    {Table::ButtonCaptions, 1, "Créer les répertoires", "Create directories"},
    {Table::ButtonCaptions, 2, "Quitter", "Exit"},
    {Table::ButtonHints, 1, "Créer les répertoires", "Create directories"},
    {Table::ButtonHints, 2, "Quitter", "Exit"},
    {Table::StatusMessages, 1, "Création du répertoire ", "Creation of directory "},
    {Table::StatusMessages, 2, "Création des répertoires terminée.", "Creation of directories complete."},
    {Table::StatusMessages, 3, "Veuillez sélectionner un lecteur.", "Please select a drive."},
    {Table::CreateErrorPrefix, 1, "Impossible de créer ", "Impossible to create "},
    {Table::FileMenuTexts, 1, "&Fichier", "&File"},
    {Table::FileMenuTexts, 2, "&Quitter", "&Exit"},
    {Table::ActionsMenuTexts, 1, "A&ctions", "A&ctions"},
    {Table::ActionsMenuTexts, 2, "&Créer les répertoires", "&Create directories"},
    {Table::LanguageMenuTexts, 1, "&Langue", "&Language"},
    {Table::LanguageMenuTexts, 2, "&English", "&English"},
    {Table::LanguageMenuTexts, 3, "&Français", "&Français"},
    {Table::HelpMenuTexts, 1, "&Aide", "&Help"},
    {Table::HelpMenuTexts, 2, "&A propos...", "&About..."},
    {Table::AboutTexts, 1, "A propos de Quazel Directory Creator", "About Quazel Directory Creator"},
    {Table::AboutTexts, 2, "Quazel Directory Creator", "Quazel Directory Creator"},
    {Table::AboutTexts, 3, "Version 1.03", "Version 1.03"},
    {Table::ConfirmQuestion, 1, "Voulez-vous créer les répertoires par défaut?",
     "Do you want create the default directories?"},
};

} // namespace

TEST(TextTables, EveryTextInBothLanguages)
{
    for (const Row& row : kTexts) {
        // A mismatch does not end the loop, so one run reports every wrong text; the English
        // wording names the entry in both checks.
        EXPECT_EQ(text::lookup(row.table, text::French, row.item), row.french) << row.english;
        EXPECT_EQ(text::lookup(row.table, text::English, row.item), row.english) << row.english;
    }
    // The web address is the same in both languages and is set at build time.
    EXPECT_FALSE(text::lookup(Table::AboutTexts, text::English, 4).empty());
    EXPECT_EQ(text::lookup(Table::AboutTexts, text::English, 4), text::lookup(Table::AboutTexts, text::French, 4));
    // The button captions are items 1 and 2: 3 is just past the end and 0 just before the start,
    // and both must give an empty text.
    EXPECT_TRUE(text::lookup(Table::ButtonCaptions, text::English, 3).empty());
    EXPECT_TRUE(text::lookup(Table::ButtonCaptions, text::English, 0).empty());
    // Any id but French's reads the English row (a settings byte gone wrong
    // never gives a table of its own).
    for (const text::LanguageId other : {text::LanguageId(0), text::LanguageId(3), text::LanguageId(255)})
        EXPECT_EQ(text::lookup(Table::ButtonCaptions, other, 1), text::lookup(Table::ButtonCaptions, text::English, 1))
            << int(other);
}

TEST(TextTables, AccentedLettersAreUtf8)
{
    // Only the pointer is passed on, so the decoding runs to a null byte: the text looked up has
    // to end in one.
    const QString text = QString::fromUtf8(text::lookup(Table::LanguageMenuTexts, text::French, 3).data());
    EXPECT_EQ(text, QStringLiteral("&Fran\u00e7ais"));
    const QString created = QString::fromUtf8(text::lookup(Table::ButtonCaptions, text::French, 1).data());
    // U+00E9 is the accented e, once in "Créer" and once in "répertoires"; Latin-1 bytes would not
    // decode to it and the count would fall short.
    EXPECT_EQ(created.count(QChar(0xE9)), 2);
}

TEST(ErrorBox, FullStopOnlyAfterACharacterAboveTheFullStop)
{
    // The last character's code decides: "/" (0x2F) lies just above "." (0x2E) and gains a full
    // stop, while "-" (0x2D), ")", "!" and the blank lie below and gain none. An empty message
    // stays empty.
    const std::pair<QString, QString> cases[] = {
        {"abc", "abc."},
        {"Impossible to create c:\\SONG", "Impossible to create c:\\SONG."},
        {"Erreur E/S 19", "Erreur E/S 19."},
        {"Accès au fichier refusé", "Accès au fichier refusé."},
        {"abc.", "abc."},
        {"abc)", "abc)"},
        {"abc!", "abc!"},
        {"abc ", "abc "},
        {"abc-", "abc-"},
        {"abc/", "abc/."},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(app::errorBoxText(in), out) << in.toStdString();
}
