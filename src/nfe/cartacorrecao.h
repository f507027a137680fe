// The correction letter (event 110110) without its window: the table CartaCorr, the checks of
// the clerk's entries, the request's lines, the names of the request, answers, archives and
// PDF copies, and the reading of the signing monitor's answers.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace nfe::cce {

// Creates CartaCorr when the probe finds it missing; a table that exists is left alone.
// Database errors are thrown.
void CriaTabelaCartaCorr(db::Database& dados);

// The number proposed for a new letter: the highest NrEv of the invoice plus one, 1 without
// letters (gaps are not filled).
int ProximaSequencia(db::Database& dados, const QString& serie, const QString& nf);

// The authority takes the sequence 1 to 20 and a correction of 15 to 1000 characters.
inline constexpr int kSequenciaMaxima = 20;
inline constexpr int kTextoMinimo = 15;
inline constexpr int kTextoMaximo = 1000;

// The sequence as names and the Id carry it: two digits ("07").
QString Sequencia(int nSeq);

// The request and its answers.
QString ArquivoPedido(const QString& chave, int nSeq);    // PastaEnvio K-NN-env-cce.xml
QString NomeResposta(const QString& chave, int nSeq);     // K-NN-ret-env-cce.xml
QString NomeErro(const QString& chave, int nSeq);         // K-NN-ret-env-cce.err
// The archive the monitor files once the letter is registered, its PDF copy, and the NF-e.
QString ArquivoEvento(const QString& anoMes, const QString& chave, int nSeq);  // M/K_NN-procEventoNfe.xml
QString PdfEvento(const QString& anoMes, const QString& chave, int nSeq);      // M/K_NN-procEventoNfe.pdf
QString ArquivoNfe(const QString& anoMes, const QString& chave);               // M/K-ProcNfe.xml
// The copies staged for the command-file monitor's e-mail: anexos/cce_<number>.xml / .pdf.
QString CopiaEmailXml(const QString& numero);
QString CopiaEmailPdf(const QString& numero);

// Deletes the return-folder files of this key (names that begin with the 44-digit key: the
// answers of earlier operations on the same invoice). A key that is not 44 digits deletes
// nothing. Returns how many went.
int ApagaRespostasDaChave(const QString& chave);

// The conditions of use, as the request's line carries it and as the window shows it (without
// the tags and the final full stop).
QString LinhaCondicoesUso();
QString TextoCondicoesUso();

// The clerk's entries as they stand in the boxes.
struct Entradas {
    QString nrev;   // txtnrev
    QString dtev;   // txtdtev
    QString hrev;   // txthrev
    QString texto;  // txtexto, already normalised
};
// The first entry that cannot go into a request, as the message to show; nullopt when all can.
struct Falha {
    QString mensagem;
    int icone = 48;
};
std::optional<Falha> ConfereEntradas(const Entradas& e);

// The correction text as sent: accents stripped, blanks at both ends removed.
QString NormalizaTexto(const QString& texto);

struct Pedido {
    QString chave;
    int nSeq = 0;
    QString cOrgao;        // empresa.cdUF
    QString cnpj;          // empresa.cpf
    QString tpAmb;         // Ambiente
    QString horarioVerao;  // HorarioVerao
    QDate data;            // the letter's date
    QString hora;          // the letter's time (hh:mm:ss)
    QString texto;         // normalised
};
QStringList LinhasPedido(const Pedido& p);

// Records the letter: the invoice's row of that sequence is updated, or a new one is added.
void GravaCarta(db::Database& dados, const QString& serie, const QString& nf, int nSeq, const QDate& data,
                const QString& hora, const QString& texto);

// What the list shows of the answer: for each line, the pieces after its second "<cStat>"
// and after every later one.
QStringList LinhasResposta(const QString& caminho);
// The error report, line by line as it is.
QStringList LinhasErro(const QString& caminho);

}  // namespace nfe::cce
