// The NF-e 4.00 request writer: turns one saved invoice (nf_dados, nf_corpo and the tables
// around them in dados.mdb) and a few fields of the open invoice window into the request file
// that the signing monitor picks up, or into the preview that the DANFE printer shows.
//
// The writer computes no tax: every amount was stored on the invoice rows by the invoice
// window; it selects, formats and writes (the interstate ICMS sharing is the one group whose
// values it works out). The request is built in memory and written as UTF-8 under a temporary
// name in the target folder, renamed into place when complete, so the monitor never sees a
// half-written file and a refused invoice leaves nothing behind. A request the published schema
// refuses is refused naming the field (esquema_pedido.h); a preview is not checked.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace nfe {

// The fields of the open invoice window the request takes (frmsaida's controls of these names).
struct NotaTela {
    QString txtchave;        // the 44-digit access key
    QString txtSerie, txtnfnr;
    QString txtNatOp;        // nature of the operation
    QString txtcomplemento;  // the recipient's address complement
    QString txtpcons;        // "0 - Não" / "1 - Sim": final consumer
    QString txtemis;         // "1 - Normal" .. "4 - Devolução"
    QString Text5, Text6, Text7;  // Simples Nacional statement lines
    QString txtmsg2;         // invoice message
    QString txtMsgPed;       // order message
    QString txtVrNF;         // invoice total as the window shows it
};

struct ResultadoXml {
    enum Situacao {
        Gerado,     // the request is written
        Cancelado,  // the clerk cancelled a question (the conversion number, an NCM): nothing written
        Recusado,   // a message was shown; nothing written
    };
    Situacao situacao = Recusado;
    QString caminho;      // the request file
    QString chave;        // the key the request carries (contingency gives it emission type 2)
    bool espelho = false; // a preview for the DANFE printer
    QString erro;         // the message shown when refused
    bool ok() const { return situacao == Gerado; }
};

// Writes the request of the invoice whose key is tela.txtchave in the emission mode of
// Var.ModoEmissao ("1" send folder, "2" contingency into the validate folder, "3" the sent
// folder's in-processing folder, "V" preview in the program folder's Espelho). Leaves the
// request's path in Var.CaminhoArquivo and the monitor's error answer in
// Var.CaminhoArquivoSaida; a preview sets Var.ModoEmissao to "1". Questions and refusals go
// through the dialogs. progresso receives the progress lines ("Ambiente.:2", "XML Gerado").
ResultadoXml GeraXmlNfe(const NotaTela& tela,
                        const std::function<void(const QString&)>& progresso = {});

// The open invoice window's fields (geraxml_janela.cpp); empty when the window is not open.
NotaTela LeNotaTela();
// Puts a key the writer rebuilt (contingency) back into the open invoice window.
void AtualizaChaveTela(const QString& chave);

// The invoice window's emission and preview steps: opens frmgeraxml modally for the invoice
// open in the invoice window (globals set as for the window). True when the request was written.
bool GeraXmlNota();

// The window fields as the invoice saved them (nf_dados), for writing a request without the
// invoice window. False with the reason in *erro when the invoice is not there.
bool NotaTelaDoBanco(const QString& serie, const QString& nfnr, NotaTela* tela, QString* erro);

// The support tool: nfe_geraxml DATA_FOLDER MODE SERIES NUMBER [PROGRAM_FOLDER]. Writes the
// request of a saved invoice exactly as the window would, without the invoice window; questions
// are asked on the terminal (in, out). Returns the process exit code (0 written).
int GeraXmlLinhaComando(const QStringList& args, QTextStream& in, QTextStream& out);

}  // namespace nfe
