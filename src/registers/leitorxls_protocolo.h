// What the spreadsheet reader's own process (src/app/leitorxls_main.cpp) tells the program
// through its exit code.
#pragma once

namespace leitorxls {

enum class Falha {
    Uso = 1,          // wrong arguments, or its output could not be written
    Abrir = 2,        // not a workbook it can open
    Arquivo = 3,      // the workbook's sheets cannot be listed
    SemPlanilha = 4,  // no sheet of that name
    Planilha = 5,     // the sheet cannot be selected or measured
    Grande = 6,       // output: "rows columns"
    Celula = 7,       // output: the row of the unreadable cell
};

// The reader's file name, beside the program's own.
inline constexpr const char* kPrograma = "nordelix_leitorxls";

}  // namespace leitorxls
