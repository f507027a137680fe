// The check every fiscal file the system writes goes through before it is called done, as
// every request goes through its schema: the rules of each file's layout (the fields it
// requires, every code a register uses declared where the layout declares it and nothing
// declared that none uses, the counts of the closing registers). A file that fails is not
// handed over; the message names the line, the register and the value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace conferencia {

enum class Tipo {
    Contribuicoes,  // EFD-Contribuições
    BlocoK,         // EFD ICMS/IPI with block K only (0000, 0001, block K)
    IcmsIpiEcf,     // EFD ICMS/IPI of a fiscal-printer shop, its items and printer documents reworked
    Sintegra,       // the inventory file: records 10, 11, 74, 75 and 90
    Cat52,          // São Paulo's file of model-1 invoices and its batch cancellation
};

// The faults of a file as written (Windows-1252, every line ending in CR LF), one readable
// line each ("linha 12, registro C100, COD_PART: \"7\" ..."); empty when the file passes.
QStringList Confere(Tipo tipo, const QByteArray& arquivo);
// The same of the file at caminho (one it cannot read is a fault).
QStringList ConfereArquivo(Tipo tipo, const QString& caminho);
// The same of the lines a file is about to be written with.
QStringList ConfereLinhas(Tipo tipo, const QStringList& linhas);

// What a window says of a file that failed: the first faults, and how many more.
QString Mensagem(const QStringList& faltas);

// The message (Mensagem) of the file at caminho, "" when it passes; the file is left alone (a
// writer's temporary, checked before it takes the name of an earlier file).
QString Recusa(Tipo tipo, const QString& caminho);

}  // namespace conferencia
