// Shared by the cancellation and closing window tests: an authorised manifest (recorded by its
// owner), the monitor stand-in answering the manifest events (and the status query), a test clock
// with fast timers, and the helpers to read the windows.
#pragma once

#include "transport/manifesto.h"

#include "mdfe_xml_apoio.h"

#include "platform/clock.h"
#include "shell/janelas.h"
#include "standin_uninfe_eventos.h"
#include "standin_uninfe_mdfe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QTimer>

// What an earlier event request left under the name when the next one is handed over, and its
// name for a test's trace.
enum class Deixado { Registro, Recusa, Erro, RecusaEmEscrita };
inline const char* NomeDoDeixado(Deixado d)
{
    switch (d) {
    case Deixado::Registro: return "registro";
    case Deixado::Recusa: return "recusa";
    case Deixado::Erro: return "erro";
    case Deixado::RecusaEmEscrita: return "recusa em escrita";
    }
    return "";
}

// The archive of a registered event named K_<type>_NN-procEvento<MDFe|CTe>.xml (any case).
inline QByteArray EventoRegistrado(const QString& nome)
{
    const QByteArray chave = nome.left(44).toLatin1(), tipo = nome.mid(45, 6).toLatin1();
    const bool cte = nome.contains("cte", Qt::CaseInsensitive);
    const QByteArray raiz = cte ? "CTe" : "MDFe", ch = cte ? "chCTe" : "chMDFe";
    const QByteArray det = tipo == "110111" ? "<detEvento><evCanc" + raiz + "><nProt>935260000012345</nProt><xJust>"
                                              "ERRO NA EMISSAO DO DOCUMENTO</xJust></evCanc" + raiz + "></detEvento>"
                                            : QByteArray("<detEvento/>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEvento" + raiz + "><evento" + raiz +
           "><infEvento><cOrgao>35</cOrgao><tpAmb>" + Var.Ambiente.toLatin1() + "</tpAmb><CNPJ>" +
           QByteArray(MdfeInstall::kCnpjEmitente) + "</CNPJ><" + ch + ">" + chave + "</" + ch +
           "><dhEvento>2026-05-12T10:00:00-03:00</dhEvento><tpEvento>" + tipo + "</tpEvento>" + det +
           "</infEvento></evento" + raiz + "><retEvento" + raiz + "><infEvento><tpAmb>" + Var.Ambiente.toLatin1() +
           "</tpAmb><cStat>135</cStat><" + ch + ">" + chave + "</" + ch + "><tpEvento>" + tipo +
           "</tpEvento></infEvento></retEvento" + raiz + "></procEvento" + raiz + ">";
}

class MdfeEventosJanela : public ::testing::Test {
protected:
    MdfeEventosJanela()
    {
        janelas::Reinicia();
        relogio.SetFastTimers(true);
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "5";
        Var.RetornoBusca = QVariant();
        chave = inst.manifesto("5");
        inst.autorizaManifesto("5", chave);
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        eventos = standin::RegistraEventosMdfe(*monitor);
        consultas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
    }
    ~MdfeEventosJanela() override
    {
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
        Var.RetornoBusca = QVariant();
        janelas::Reinicia();
    }

    // Message boxes expected after "Confirma?", with their answers.
    using Mensagens = std::vector<std::pair<QString, int>>;

    static QStringList Itens(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    QString Coluna(const QString& coluna, const QString& numero = "5") const
    {
        return inst.banco()->Scalar("select " + coluna + " from mdf where serie = '1' and mdfnr = ?", {numero}).toString();
    }
    // An archived event of the key in the month folder MMYYYY, as the monitor files it: the
    // authority's registration (135) of the event the name says, by this company.
    void Arquiva(const QString& mes, const QString& nome) const
    {
        fs::CreateFolder(inst.pastas.autorizados + mes, true);
        ASSERT_TRUE(text::WriteFileAtomic(inst.pastas.autorizados + mes + "/" + nome, EventoRegistrado(nome)));
    }
    // Tries to close the window (as its close box would) every time the event loop runs while
    // it waits for the monitor; counts the tries.
    template <class W>
    std::unique_ptr<QTimer> TentaFecharDuranteAEspera(W& w, int& tentativas)
    {
        auto t = std::make_unique<QTimer>();
        t->setInterval(0);
        QObject::connect(t.get(), &QTimer::timeout, [&w, &tentativas] {
            if (w.Aguardando()) {
                ++tentativas;
                w.Command2_Click();
            }
        });
        t->start();
        return t;
    }

    MdfeXmlInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventosMdfe> eventos;
    std::shared_ptr<standin::RespostasEventos> consultas;
    QString chave;
};
