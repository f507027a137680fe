#include "nfe/frmconsitnfe.h"

#include "nfe/acoes_nfe.h"
#include "nfe/consulta_situacao.h"
#include "nfe/esquema_pedido.h"
#include "nfe/eventos_consultados.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


frmconsitnfe::frmconsitnfe(QWidget* parent) : frmconsitnfe(nfe::consulta::Documento::Nfe, parent) {}

frmconsitnfe::frmconsitnfe(nfe::consulta::Documento doc, QWidget* parent) : Form(parent), doc_(doc)
{
    setObjectName(QStringLiteral("frmconsitnfe"));
    setWindowTitle(QStringLiteral("NFe - Consulta Situação"));
    Label1 = new QLabel(QStringLiteral("Chave de Acesso"), this);
    txtchave = new QLineEdit(this);
    Command1 = new QPushButton(QStringLiteral("Consultar"), this);
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    List1 = new QListWidget(this);
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pBar = new QProgressBar(this);
    pBar->setRange(0, 60);
    pBar->hide();
    const QStringList cabeca = nfe::consulta::LinhasPedido({}, {}, doc_);
    Text1 = new QLineEdit(cabeca.at(0), this);
    Text2 = new QLineEdit(cabeca.at(1), this);
    Text1->hide();
    Text2->hide();

    auto* chave = new QHBoxLayout;
    chave->addWidget(Label1);
    chave->addWidget(txtchave, 1);
    chave->addWidget(Command1);
    chave->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(chave);
    raiz->addWidget(List1, 1);
    raiz->addWidget(pBar);
    resize(720, 420);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmconsitnfe::Form_Unload(bool& cancel)
{
    // A query in progress ends by its answer or its own question.
    if (consultando_)
        cancel = true;
}

void frmconsitnfe::Command2_Click() { Unload(); }

void frmconsitnfe::Command1_Click()
{
    if (consultando_)
        return;
    // The key names the files in the monitor's folders: only a whole key may do so.
    const QString chave = txtchave->text();
    if (!nfe::ChaveValida(chave)) {
        dlg::MsgBox(QStringLiteral("Chave de acesso inválida! Informe os 44 dígitos da chave."), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    consultando_ = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    const bool terminou = consulta(chave);
    consultando_ = false;
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    pBar->hide();
    if (terminou) {
        List1->addItem(QString());
        List1->addItem(QStringLiteral("Termino da Consulta."));
    }
}

void frmconsitnfe::registraEventos(const QString& chave, const QString& caminho)
{
    // The events the answer lists are what the authority holds: the cancellation and the
    // letters waiting for an answer are recorded or ended from them.
    try {
        List1->addItems(
            nfe::estado::RegistraEventosConsultados(db::OpenDatabase(settings::CaminhoDados()), chave, caminho).Linhas());
    } catch (const db::DbError& e) {
        List1->addItem(QStringLiteral("Erro! Os eventos não foram gravados na nota fiscal: ") + e.message());
    }
}

bool frmconsitnfe::consulta(const QString& chave)
{
    using namespace nfe::consulta;
    auto falha = [this](const QString& porque) {
        pBar->hide();
        dlg::MsgBox(QStringLiteral("ERRO NA CONSULTA!\r") + porque, dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return false;
    };
    List1->clear();
    List1->addItem(QStringLiteral("Conectando a sefaz..."));
    const QStringList lidas = leRespostasDaChave(chave);
    // Only this query's own names go before it asks. Every other answer under the key (a
    // transmission's, an event's, of whatever document) is its owner's to read, charge and show:
    // a window may still be waiting for it, or its wait ended and the owner's next reading takes it.
    caminhoXml_ = ArquivoXml(chave);
    caminhoErro_ = ArquivoErro(chave);
    const auto ficou = [](const QString& caminho) { return fs::FileExists(caminho) && !fs::DeleteFile(caminho); };
    if (ficou(fs::Resolve(caminhoErro_)))
        return falha(QStringLiteral("75 Não foi possível apagar ") + caminhoErro_);
    if (ficou(fs::Resolve(caminhoXml_)))
        return falha(QStringLiteral("75 Não foi possível apagar ") + caminhoXml_);
    if (ficou(fs::Resolve(ArquivoTxt(chave))))
        return falha(QStringLiteral("75 Não foi possível apagar ") + ArquivoTxt(chave));
    const QByteArray pedido = (LinhasPedido(chave, Var.Ambiente, doc_).join(QStringLiteral("\r\n")) + "\r\n").toUtf8();
    if (const QString recusa = nfe::RecusaEsquema(pedido); !recusa.isEmpty())
        return falha(recusa);
    if (!fs::FolderExists(Var.PastaEnvio) || !text::WriteFileAtomic(fs::Resolve(ArquivoPedido(chave)), pedido))
        return falha(QStringLiteral("75 Não foi possível gravar ") + ArquivoPedido(chave));
    List1->addItem(doc_ == nfe::consulta::Documento::Mdfe  ? QStringLiteral("Consultado situação do MDF-e")
                   : doc_ == nfe::consulta::Documento::Cte ? QStringLiteral("Consultado situação do CT-e")
                                                           : QStringLiteral("Consultado situação da NF-e"));
    QCoreApplication::processEvents();
    List1->clear();
    List1->addItem(QStringLiteral("Aguarde......"));
    QCoreApplication::processEvents();

    auto mostraBarra = [this] {
        pBar->setRange(0, 60);
        pBar->setValue(clk::Time().second());
        pBar->show();
    };
    mostraBarra();
    QString achado;
    const bool chegou = acbr::EsperaAteVirarMinuto(
        [&] {
            pBar->setValue(clk::Time().second());
            if (fs::FileExists(caminhoXml_))
                achado = caminhoXml_;
            else if (fs::FileExists(caminhoErro_))
                achado = caminhoErro_;
            return !achado.isEmpty();
        },
        [&] {
            pBar->hide();
            const int r = dlg::MsgBox(QStringLiteral("Tempo Esgotado!\rConsulta não concluída.\r"
                                                     "Isto ocorreu devido a problemas na SEFAZ e/ou com o Certificado "
                                                     "Digital.\rDeseja Tentar Novamente?"),
                                      dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("Atenção"));
            if (r != dlg::vbYes)
                return false;
            mostraBarra();
            return true;
        });
    if (!chegou) {
        List1->addItem(QStringLiteral("Abortado pelo usuário"));
        List1->addItems(lidas);
        return true;
    }
    pBar->setValue(60);
    List1->clear();
    if (achado == caminhoXml_) {
        List1->addItems(LinhasXml(fs::Resolve(caminhoXml_)));
        // What the authority answered of an invoice still waiting for its outcome is recorded
        // on it, as the follow-up records it, before the answer goes.
        if (doc_ == Documento::Nfe) {
            try {
                if (const auto st = nfe::RegistraConsultaSituacao(db::OpenDatabase(settings::CaminhoDados()), chave,
                                                                  fs::Resolve(caminhoXml_)))
                    List1->addItem(nfe::StatusAutorizada(*st) ? QStringLiteral("NF-e AUTORIZADA: resultado gravado na nota fiscal.")
                                   : nfe::StatusDenegada(*st)
                                       ? QStringLiteral("NF-e DENEGADA: resultado gravado na nota fiscal.")
                                       : QStringLiteral("NF-e NÃO CONSTA NA SEFAZ: a SEFAZ não tem esta chave no momento "
                                                        "da consulta; a nota fiscal pode ser corrigida e enviada "
                                                        "novamente."));
            } catch (const db::DbError& e) {
                List1->addItem(QStringLiteral("Erro! O resultado não foi gravado na nota fiscal: ") + e.message());
            }
            try {
                nfe::AvisaDesfechosTardios(db::OpenDatabase(settings::CaminhoDados()));
            } catch (const db::DbError&) {
                // Kept for the next window that looks.
            }
        }
        if (doc_ == Documento::Nfe)
            registraEventos(chave, fs::Resolve(caminhoXml_));
        registraSituacao(chave, fs::Resolve(caminhoXml_));
        if (!fs::DeleteFile(fs::Resolve(caminhoXml_)))
            return falha(QStringLiteral("75 Não foi possível apagar ") + caminhoXml_);
        if (fs::FileExists(ArquivoTxt(chave)))
            fs::DeleteFile(fs::Resolve(ArquivoTxt(chave)));
    } else {
        List1->addItems(LinhasErro(fs::Resolve(caminhoErro_)));
        if (!fs::DeleteFile(fs::Resolve(caminhoErro_)))
            return falha(QStringLiteral("75 Não foi possível apagar ") + caminhoErro_);
    }
    List1->addItems(lidas);
    return true;
}
