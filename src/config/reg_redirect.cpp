#include "config/reg_redirect.h"

int g_fRegRedirect = 0;

// Placeholder until the helper library is built: redirection stays off, as on a system without it.
int InitRegRedirect(int, const wchar_t*)
{
    return 0;
}

void TermRegRedirect()
{
    g_fRegRedirect = 0;
}
