// What may be done with the invoice shown (the monitor's folders and the stored state), the
// certificate-expiry check, the kit import and the carrier pick.
#include "invoice/frmsaida.h"
#include "invoice/chave_acesso.h"
#include "nfe/danfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/acoes_nfe.h"
#include "nfe/registro_emissao.h"
#include "shell/rotinas.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

namespace {

const QChar CR(13);
const QString CRLF = QStringLiteral("\r\n");

// Only a key of 44 digits names the monitor's documents: anything else (empty, or a stored
// text with separators) would name no document of this invoice, or one outside its folder.
bool ChaveNomeiaArquivo(const QString& chave) { return saida::FormaChaveAcesso(chave); }

bool Existe(const QString& pasta, const QString& resto)
{
    return !pasta.isEmpty() && fs::FileExists(pasta + resto);
}

// The certificate check waits once for the monitor's answer; under a test clock the wait
// moves the clock on instead of sleeping.
void EsperaResposta(int segundos)
{
    if (auto* relogio = clk::TestClock::active()) {
        relogio->Advance(segundos);
        return;
    }
    QThread::msleep(1000UL * segundos);
}

const QString TituloCertificado =
    QStringLiteral("Saída - Nota Fiscal Mod. 1/1a |F11 = Nova Nota | F12 = Reimprimir | Seu certificado expira em ");

}  // namespace

void frmsaida::ligaEventosEstado()
{
    onLostFocus(txtnfnr, [this] { txtnfnr_LostFocus(); });
    connect(txtcdtra, &QComboBox::activated, this, [this] { txtcdtra_Click(); });
    onGotFocus(txtcdtra, [this] { txtcdtra_GotFocus(); });
    onLostFocus(txtcdtra, [this] { SetWindowColour(txtcdtra); });
}

bool frmsaida::notaEmProcessamentoNoMonitor(const QString& chave) const
{
    // The monitor keeps a request in processing under the sent folder; older installations
    // kept it under the authorised folder. Either one means the invoice is with the authority.
    const QString nome = "emprocessamento/" + chave + "-nfe.xml";
    return Existe(Var.PastaEnviados, nome) || Existe(Var.PastaAutorizados, nome);
}

bool frmsaida::registraDesfechoArquivado(QStringList* ilegiveis)
{
    try {
        const QString nr = txtnfnr->text().trimmed();
        const bool gravado = nfe::RegistraDesfechoArquivado(saida::BancoDados(), txtSerie->text().trimmed(),
                                                            vb::IsNumeric(nr) ? QString::number(vb::CLng(nr)) : nr,
                                                            ilegiveis)
                                 .has_value();
        nfe::AvisaDesfechosTardios(saida::BancoDados());
        return gravado;
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, "ATENÇÃO");
        return false;
    }
}

bool frmsaida::notaFechada()
{
    if (!NotaIniciada())
        return false;
    return nfe::EdicaoRecusada(saida::BancoDados(), txtSerie->text(), txtnfnr->text());
}

void frmsaida::txtnfnr_LostFocus()
{
    if (!vb::IsNumeric(txtnfnr->text()))
        return;
    const QString nr = txtnfnr->text();
    const QString se = txtSerie->text();

    Data19.Define(QStringLiteral("select * from nf_pedido where serie = ? and nfnr = ?"), {se, nr});
    Data19.Refresh();
    Data23.Define(QStringLiteral("select distinct cfop from nf_corpo where nfnr = ? and serie = ?"), {nr, se});
    Data23.Refresh();

    const QString chave = ChaveNota;
    if (ChaveNomeiaArquivo(chave)) {
        if (notaEmProcessamentoNoMonitor(chave)) {
            dlg::MsgBox(QStringLiteral("ATENÇÃ!!") + CR
                            + "NF ESTÁ EM PROCESSO DE PROCESSAMENTO E/OU AGUARDANDO RETORNO DA SEFAZ!" + CR
                            + "POR GENTILEZA VÁ NO F2 FAÇA UMA CONSULTA DA SITUAÇÃO DA NF E DEPOS" + CR
                            + "VÁ NO F5 E VEJA SE CONSEGUE IMPRIMI-LA" + CR
                            + "CASO NÃO CONSIGA AGUARDE ALGUNS MINUTOS E TENTE RETRANSMITI-LA!",
                        dlg::vbExclamation, "ATENÇÃO");
            Unload();
            return;
        }
        Var.AnoMesNota = vb::Format(QVariant(txtdte->date()), "mmyyyy");
        const QString mes = Var.AnoMesNota + "/" + chave;
        if (Existe(Var.PastaAutorizados, mes + "-procnfe.xml")) {
            // The authorisation filed after the follow-up gave up is recorded now, as the
            // follow-up would have; only one that cannot be recorded is left to the pending list.
            // A file there that authorises nothing (empty, cut, a refusal) is named as such.
            QStringList ilegiveis;
            const bool gravada = registraDesfechoArquivado(&ilegiveis);
            if (!gravada && !ilegiveis.isEmpty()) {
                dlg::MsgBox(nfe::AvisoArquivosIlegiveis(ilegiveis), dlg::vbExclamation, "ATENÇÃO");
                Unload();
                return;
            }
            // Recorded earlier (by the pending list, a start, another workstation), the invoice
            // is no longer pending: the clerk is not sent to a list that no longer holds it.
            bool jaGravada = false;
            if (!gravada) {
                try {
                    const QString nr = txtnfnr->text().trimmed();
                    jaGravada = saida::BancoDados()
                                    ->Scalar(QStringLiteral("select count(*) from nf_dados where serie = ? and nfnr = ? "
                                                            "and ok = 'S' and processada = 'S'"),
                                             {txtSerie->text().trimmed(),
                                              vb::IsNumeric(nr) ? QString::number(vb::CLng(nr)) : nr})
                                    .toInt()
                                > 0;
                } catch (const db::DbError&) {
                    jaGravada = false;  // the older text still sends the clerk where it can be settled
                }
            }
            dlg::MsgBox(QStringLiteral("NOTA FISCAL JÁ AUTORIZADA!") + CR
                            + (gravada     ? QStringLiteral("A AUTORIZAÇÃO DA SEFAZ FOI GRAVADA NESTA NOTA FISCAL.")
                               : jaGravada ? QStringLiteral("A AUTORIZAÇÃO DA SEFAZ JÁ ESTÁ GRAVADA NESTA NOTA FISCAL: "
                                                            "IMPRIMA-A EM F2 - NF-e EMITIDAS.")
                                           : QStringLiteral("VÁ EM NF PENDENTES PARA IMPRIMI-LÁ E RETIRA-LÁ DA PENDENCIA!")),
                        dlg::vbInformation, "ATENÇÃO");
            Unload();
            return;
        }
        if (!Var.PastaAutorizados.isEmpty() && danfe::NfeCancelada(nfe::PastaMesAutorizados(Var.AnoMesNota), chave)) {
            dlg::MsgBox(QStringLiteral("NOTA FISCAL JÁ CANCELADA!"), dlg::vbCritical, "ATENÇÃO");
            Unload();
            return;
        }
        if (Existe(Var.PastaEnviados, "denegados/" + mes + "-den.xml")) {
            registraDesfechoArquivado();
            dlg::MsgBox(QStringLiteral("NOTA FISCAL DENEGADA!"), dlg::vbCritical, "ATENÇÃO");
            Unload();
            return;
        }
        if (!Var.PastaValidar.isEmpty() && fs::FolderExists(Var.PastaValidar + "validado")
            && ContingenciaRespondida != "S" && Existe(Var.PastaValidar, "Validado/" + chave + "-NFE.xml")) {
            const QString pergunta = QStringLiteral("NOTA FISCAL FOI EMITIDA EM CONTIGÊNCIA!") + CRLF
                                     + "0 - EFETUAR A TRANSMISSÃO PARA AUTORIZAR" + CRLF
                                     + "1 - EDITAR ANTES DE TRANSMITIR (não recomendado)" + CRLF + "2 - SAIR";
            for (;;) {
                const auto resposta = dlg::InputBoxEx(pergunta, "ESCOLHA UMA OPÇÃO ABAIXO");
                if (!resposta || vb::Trim(*resposta) == "2") {
                    Unload();
                    return;
                }
                const QString r = vb::Trim(*resposta);
                if (r == "1") {
                    ContingenciaRespondida = "S";
                    break;
                }
                if (r == "0") {
                    ContingenciaRespondida = "S";
                    for (int i = 1; i <= 5; ++i)
                        SSTab1->setTabEnabled(i, true);
                    SSTab1->setCurrentIndex(3);
                    Command5->setFocus();
                    Command5_Click();
                    ValidaEmissao();
                    return;
                }
            }
        }
    }

    const bool nfe = Var.LayoutNota == "00";
    if (nfe && ProcessadaNota == "S") {
        dlg::MsgBox("Nota Fiscal Já Processada Pela SEFAZ! Não pode alterar!", dlg::vbCritical, "ATENÇÃO");
        txtnfnr->setFocus();
        return;
    }
    if (nfe && StNota == "105") {
        dlg::MsgBox("Nota Fiscal em Processamento.....", dlg::vbCritical, "ATENÇÃO");
        txtnfnr->setFocus();
        return;
    }
    if (OkNota == "C") {
        dlg::MsgBox("Nota Fiscal Cancelada!", dlg::vbExclamation, "ATENÇÃO");
        txtnfnr->setFocus();
        return;
    }
    if (OkNota == "D") {
        dlg::MsgBox("Nota Fiscal Denegada!", dlg::vbExclamation, "Atenção");
        txtnfnr->setFocus();
        return;
    }
    if (OkNota == "I") {
        dlg::MsgBox("Nota Fiscal Inutilizada!", dlg::vbExclamation, "ATENÇÃO");
        txtnfnr->setFocus();
        return;
    }
    if (OkNota == "S" && nfe) {
        SSTab1->setTabEnabled(0, true);
        return;
    }
    if (OkNota == "S") {
        const int r = dlg::MsgBox(QStringLiteral("NF já encerrada!") + CR + "Clique Sim para Reimprimir?",
                                  dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton3, "ATENÇÃO");
        if (r == dlg::vbYes)
            ImprimeNota();
        Unload();
        return;
    }

    if (Data10.RecordSource().isEmpty())
        Data10.Define(QStringLiteral("select * from nf_controle order by nfnr,serie"));
    bool iniciada = false;
    if (Data10.Refresh()) {
        auto& rs = Data10.Recordset();
        rs.FindFirst(QStringLiteral("nfnr = ? and serie = ?"), {nr, se});
        if (!rs.NoMatch() && !rs.Eof()) {
            iniciada = true;
            Text4->setText(rs["tipo"].toString());
        }
    }
    if (!iniciada) {
        dlg::MsgBox("NF não foi iniciada!", dlg::vbCritical, "ATENÇÃO");
        txtnfnr->setFocus();
        return;
    }
    SSTab1->setTabEnabled(0, true);
    Data7.Define(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = ? order by nritemnf"),
                 {se, nr, "P"});
    Data7.Refresh();
    Data8.Define(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?"), {nr, se, "S"});
    Data8.Refresh();
    Data9.Define(QStringLiteral("select * from faturas where nfnr = ? and serie = ? order by dtv"), {nr, se});
    Data9.Refresh();
    Data5.Define(QStringLiteral("select * from cfops order by cfop"));
    Data5.Refresh();
    SetWindowColour(txtnfnr);
}

QString frmsaida::ArquivoPedidoCertificado() const
{
    return Var.PastaEnvio.isEmpty() ? QString() : Var.PastaEnvio + idCertificado_ + "-cons-inf.txt";
}

QString frmsaida::ArquivoRespostaCertificado() const
{
    return Var.PastaRetorno.isEmpty() ? QString() : Var.PastaRetorno + idCertificado_ + "-ret-cons-inf.txt";
}

void frmsaida::VerificaCertificado()
{
    Command21->setEnabled(false);
    ContadorTimer = 0;
    Timer1->start();
    // The frame also serves the imports, which leave their own text in it.
    Label11->setText(QStringLiteral("Aguarde... Verificando o certificado digital..."));
    Label10->setVisible(true);
    Frame3->raise();
    Frame3->setVisible(true);
    QCoreApplication::processEvents();
    setWindowTitle(TituloCertificado + "sem registro");

    if (Var.PastaEnvio.isEmpty() || !fs::FolderExists(Var.PastaEnvio)) {
        Timer1->stop();
        Frame3->setVisible(false);
        return;
    }
    // The monitor picks the request up as soon as it appears: write it whole.
    text::WriteAllLines(ArquivoPedidoCertificado(), {QStringLiteral("xServ|CONS-INF")}, true);
    Label10->setText("timer:" + vb::CStr(QVariant(Timer1->isActive())) + " T,p:" + QString::number(ContadorTimer));

    EsperaResposta(2);

    const QString resposta = ArquivoRespostaCertificado();
    const bool existe = !resposta.isEmpty() && fs::FileExists(resposta);
    Timer1->stop();
    Label10->setVisible(false);
    Frame3->setVisible(false);
    Command21->setEnabled(true);
    if (!existe)
        return;

    text::TextReader arq;
    if (!arq.open(resposta))
        return;
    while (!arq.AtEnd()) {
        const QString linha = arq.LineInput();
        if (vb::Left(linha, 8) != "dValFin|")
            continue;
        const QString dataTexto = vb::Mid(linha, 9, 10);
        if (!vb::IsDate(dataTexto))
            return;
        const QDate vence = vb::CDate(dataTexto);
        setWindowTitle(TituloCertificado + vb::Mid(linha, 9, 22));
        const qint64 dias = vb::DateDiff("d", clk::Date(), vence);
        if (dias > 30)
            continue;
        if (dias < 0) {
            dlg::MsgBox("ERRO! SEU CERTIFICADO VENCEU DIA:" + vb::CStr(QVariant(vence)) + CRLF
                            + "NÃO SERÁ POSSIVEL EMITIR NOTA.!",
                        dlg::vbCritical, "Atenção");
            Command21->setEnabled(false);
            txtSerie->setReadOnly(true);
            txtnfnr->setReadOnly(true);
            return;
        }
        dlg::MsgBox(QStringLiteral("*** ATENÇÃO ***") + CR + "FALTAM " + QString::number(dias)
                        + " DIA(S) PARA O VENCIMENTO DO SEU CERTIFICADO." + CR
                        + "DATA E HORA DO VENCIMENTO.:" + vb::Mid(linha, 9, 40),
                    dlg::vbExclamation, "ATENÇÃO");
        return;
    }
}

void frmsaida::ImportaKit()
{
    Var.RetornoBusca = QStringLiteral("KITP");
    Var.RetornoBusca2 = QString();
    janelas::Abre("frmCadProdutoKit");
    const QString nomeKit = vb::Trim(Var.RetornoBusca2.toString());
    if (nomeKit.isEmpty())
        return;
    const QString idkit = vb::Trim(Var.RetornoBusca.toString());

    double kits = 0;
    for (;;) {
        const auto r = dlg::InputBoxEx("Qtde de KIT:", "Importação de Kit de Produto", "1");
        if (!r)
            return;
        if (const auto v = vb::NumeroDigitado(*r)) {
            kits = *v;
            break;
        }
    }
    if (kits <= 0) {
        dlg::MsgBox("--- ERRO --- QTDE NÃO PODE SER MENOR E/OU IGUAL A ZERO!", dlg::vbExclamation, "Atenção");
        return;
    }
    if (dlg::MsgBox("CONFIRMA OS DADOS ABAIXO:" + CRLF + "KIT -> " + Var.RetornoBusca2.toString() + CRLF + "QTDE -> "
                        + vb::CStr(kits),
                    dlg::vbYesNo + dlg::vbQuestion, "Atenção")
        != dlg::vbYes)
        return;

    struct Linha {
        QString cdpro;
        double qtde;
        QVariant valor;
    };
    std::vector<Linha> linhas;
    try {
        // Read whole before the item saves write to the database.
        auto rs = saida::BancoDados()->OpenRecordset(QStringLiteral("select * from produtoskit where idkit = ?"),
                                                     {idkit});
        for (; !rs.Eof(); rs.MoveNext())
            linhas.push_back({rs["CdPro"].toString(), rs["qtde"].toDouble(), rs["valor"].value()});
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, "Atenção");
        return;
    }

    struct Ampulheta {
        Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    } ampulheta;
    QCoreApplication::processEvents();
    Frame3->raise();
    Label11->setText("Aguarde...");
    Label10->clear();
    Frame3->setVisible(true);
    // The kit's lines are one import: all of them with their stock, or none.
    const auto poe = [&](int i) {
        const Linha& l = linhas[size_t(i)];
        txtCdPro->setText(l.cdpro);
        Label11->setText("Importando... " + l.cdpro);
        QCoreApplication::processEvents();
        const bool mesmoEstado = vb::Trim(txtufcli->text()) == vb::Trim(txtufemite->text());
        const QString st = vb::Trim(txtST->text());
        const bool substituicao = st == "500" || st == "60";
        txtcfop->setText(mesmoEstado ? (substituicao ? "5405" : "5102") : (substituicao ? "6403" : "6102"));
        txtQtde->setText(vb::CStr(l.qtde * kits));
        txtvru->setText(vb::Format(l.valor, "#######0.00##"));
        double total = 0;
        if (vb::IsNumeroDigitado(txtQtde->text()) && vb::IsNumeroDigitado(txtvru->text()))
            total = vb::CNumeroDigitado(txtQtde->text()) * vb::CNumeroDigitado(txtvru->text());
        txtvrt->setText(vb::Format(QVariant(total), "Currency"));
    };
    ImportaLinhasInteiras(int(linhas.size()), poe, QStringLiteral("do kit"));
    Frame3->setVisible(false);
}

void frmsaida::txtcdtra_GotFocus() { SetFocusColour(txtcdtra); }

void frmsaida::txtcdtra_Click()
{
    const QString codigo = vb::Trim(vb::Mid(txtcdtra->currentText(), 42, 50));
    bool achou = false;
    if (!codigo.isEmpty()) {
        if (!Data4.Aberto()) {
            if (Data4.RecordSource().isEmpty())
                Data4.Define(QStringLiteral("select * from clientes where tipo = ?"), {"T"});
            Data4.Refresh();
        }
        if (Data4.Aberto()) {
            try {
                auto& rs = Data4.Recordset();
                rs.FindFirst(QStringLiteral("cdcli = ?"), {codigo});
                if (!rs.NoMatch() && !rs.Eof()) {
                    achou = true;
                    // The characters of the document, whether the register keeps it punctuated
                    // or not: a CNPJ's letters with its digits.
                    txtcpftra->setText(text::DocumentoSemMascara(rs["cpf"].toString()));
                    txtrgtra->setText(rs["RG"].toString());
                    txtruatra->setText(rs["rua"].toString() + " " + rs["nr"].toString());
                    txtcidadetra->setText(rs["cidade"].toString());
                    txtuftra->setText(rs["uf"].toString());
                }
            } catch (const db::DbError&) {
                achou = false;
            }
        }
    }
    if (!achou) {
        txtcpftra->clear();
        txtrgtra->clear();
        txtruatra->clear();
        txtcidadetra->clear();
        txtuftra->clear();
    }
}
