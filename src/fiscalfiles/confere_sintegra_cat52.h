// The check of the fixed-width Sintegra file (Convênio ICMS 57/95: records of 126
// characters, field types, the record 90 totals) and of the São Paulo CAT-52 file of model-1
// invoices (fields separated by "|", record sequence, counts of record 90), written from the
// public layouts. Each returns the faults found, one text each naming the line ("linha 3: ..."),
// empty when the file passes. The layout check a file goes through before it is called done
// runs them (conferencia::Confere), and the tests over every such file they write.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace conferefiscal {

// Check digits of the Brazilian taxpayer numbers (digits only).
bool CnpjValido(const QString& digitos);
bool CpfValido(const QString& digitos);
// A CNPJ as the SPED layouts carry it: 14 characters, the first 12 digits or capital letters,
// with its check digits right (each character counts its ASCII code less 48).
bool CnpjComLetrasValido(const QString& cnpj);

// A file as written: Windows-1252, every line ending in CR LF.
QStringList ConfereSintegra(const QByteArray& arquivo);
QStringList ConfereCat52(const QByteArray& arquivo);

// The file at a path (a missing file is a fault).
QStringList ConfereSintegraArquivo(const QString& caminho);
QStringList ConfereCat52Arquivo(const QString& caminho);

}  // namespace conferefiscal
