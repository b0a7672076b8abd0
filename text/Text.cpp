/*
 * Holds the program's interface texts in French and English and finds one by table, language and
 * item number. Each table is a constant array with a French and an English row, and lookup passes
 * the chosen one to pick, which checks the item and selects the row. The views returned point at
 * string literals, so they stay valid for the whole run.
 */
#include "text/Text.h"

#include <array>
#include <cstddef>

#ifndef MOKRAN_MAKER_ADDRESS
#define MOKRAN_MAKER_ADDRESS "www.example.org"
#endif

namespace text {
namespace {

// One row per language, French first; items counted from 1.
template <std::size_t N>
using Rows = std::array<std::array<std::string_view, N>, 2>;

// Both rows must keep the same item order. A row with too few texts still compiles, and its last
// items read as empty.
constexpr Rows<2> ButtonCaptions = {{
    {"Créer les répertoires", "Quitter"},
    {"Create directories", "Exit"},
}};

// Copies the captions, so changing a caption changes its hint too.
constexpr Rows<2> ButtonHints = ButtonCaptions;

// The trailing blanks are part of the texts: a path follows them.
constexpr Rows<3> StatusMessages = {{
    {"Création du répertoire ", "Création des répertoires terminée.", "Veuillez sélectionner un lecteur."},
    {"Creation of directory ", "Creation of directories complete.", "Please select a drive."},
}};

// Ends in a blank as well, so a name can follow directly.
constexpr Rows<1> CreateErrorPrefix = {{
    {"Impossible de créer "},
    {"Impossible to create "},
}};

constexpr Rows<2> FileMenuTexts = {{
    {"&Fichier", "&Quitter"},
    {"&File", "&Exit"},
}};

constexpr Rows<2> ActionsMenuTexts = {{
    {"A&ctions", "&Créer les répertoires"},
    {"A&ctions", "&Create directories"},
}};

// Items 2 and 3 are the same in both rows. Their order is not that of LanguageId: French is 1
// there but item 3 here.
constexpr Rows<3> LanguageMenuTexts = {{
    {"&Langue", "&English", "&Français"},
    {"&Language", "&English", "&Français"},
}};

constexpr Rows<2> HelpMenuTexts = {{
    {"&Aide", "&A propos..."},
    {"&Help", "&About..."},
}};

constexpr Rows<4> AboutTexts = {{
    {"A propos de Quazel Directory Creator", ProductName, "Version " MOKRAN_VERSION, MOKRAN_MAKER_ADDRESS},
    {"About Quazel Directory Creator", ProductName, "Version " MOKRAN_VERSION, MOKRAN_MAKER_ADDRESS},
}};

constexpr Rows<1> ConfirmQuestion = {{
    {"Voulez-vous créer les répertoires par défaut?"},
    {"Do you want create the default directories?"},
}};

constexpr Rows<3> AccessibleNames = {{
    {"Lecteurs", "Dossiers", "Dernier dossier F"},
    {"Drives", "Folders", "Last F folder"},
}};

template <std::size_t N>
std::string_view pick(const Rows<N>& rows, LanguageId language, int item)
{
    // Item 3 of a two-item table gives an empty view, as do 0 and negatives.
    if (item < 1 || static_cast<std::size_t>(item) > N)
        return {};
    // English (2), item 2 of ButtonCaptions reads rows[1][1], "Exit".
    return rows[language == French ? 0 : 1][static_cast<std::size_t>(item) - 1];
}

} // namespace

std::string_view lookup(Table table, LanguageId language, int item)
{
    switch (table) {
    case Table::ButtonCaptions: return pick(ButtonCaptions, language, item);
    case Table::ButtonHints: return pick(ButtonHints, language, item);
    case Table::StatusMessages: return pick(StatusMessages, language, item);
    case Table::CreateErrorPrefix: return pick(CreateErrorPrefix, language, item);
    case Table::FileMenuTexts: return pick(FileMenuTexts, language, item);
    case Table::ActionsMenuTexts: return pick(ActionsMenuTexts, language, item);
    case Table::LanguageMenuTexts: return pick(LanguageMenuTexts, language, item);
    case Table::HelpMenuTexts: return pick(HelpMenuTexts, language, item);
    case Table::AboutTexts: return pick(AboutTexts, language, item);
    case Table::ConfirmQuestion: return pick(ConfirmQuestion, language, item);
    case Table::AccessibleNames: return pick(AccessibleNames, language, item);
    }
    // Reached only by a value that matches no case.
    return {};
}

} // namespace text
