// Prints the About box's product line and version line (English), as the
// program's text tables give them to it: what package-check.sh holds the
// Windows program's version information against. Built for this machine by
// that script.

#include "text/Text.h"

#include <iostream>

int main()
{
    for (const int item : {2, 3})
        std::cout << text::lookup(text::Table::AboutTexts, text::English, item) << '\n';
    return 0;
}
