// A workbook written by the spreadsheet export, read back cell by cell.
#pragma once

#include "platform/xml.h"
#include "platform/zipio.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

// A cell of the first sheet of a workbook read back: its text and its number format.
struct CelulaPlanilha {
    QString texto;
    QString formato;  // numFmtId of the cell's style
};

// Reads xl/worksheets/sheet1.xml with its shared strings and styles; key "A1", "B2"...
inline QMap<QString, CelulaPlanilha> LePlanilha(const QString& xlsx)
{
    QMap<QString, CelulaPlanilha> out;
    QTemporaryDir dir;
    QString erro;
    EXPECT_TRUE(zipio::ExtractAll(xlsx, dir.path(), &erro)) << erro.toStdString();
    xml::Document strings, estilos, folha;
    QStringList compartilhadas;
    if (strings.LoadFile(dir.filePath("xl/sharedStrings.xml")))
        for (const xml::Node& si : strings.root().children("si"))
            compartilhadas << si.child("t").text();
    std::vector<QString> formatos;
    EXPECT_TRUE(estilos.LoadFile(dir.filePath("xl/styles.xml")));
    for (const xml::Node& xf : estilos.root().child("cellXfs").children("xf"))
        formatos.push_back(xf.attribute("numFmtId"));
    EXPECT_TRUE(folha.LoadFile(dir.filePath("xl/worksheets/sheet1.xml")));
    for (const xml::Node& row : folha.root().child("sheetData").children("row"))
        for (const xml::Node& c : row.children("c")) {
            CelulaPlanilha cel;
            const QString v = c.child("v").text();
            if (c.attribute("t") == "s")
                cel.texto = compartilhadas.value(v.toInt());
            else
                cel.texto = v;
            const int s = c.attribute("s").toInt();
            cel.formato = s < int(formatos.size()) ? formatos[s] : QString();
            out.insert(c.attribute("r"), cel);
        }
    return out;
}
