/*
 * Builds the page's form and gives the thread to its loop.
 */
#include "web/form1.h"

int main()
{
    Form1 form;
    form.Run();
}
