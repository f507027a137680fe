#include "reports/gerenciador_nfe.h"

#include "nfe/cancelamento.h"
#include "nfe/danfe.h"
#include "nfe/monitor_pastas.h"
#include "output/monitor_acbr.h"
#include "platform/db.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace histnfe {

namespace {

const QString kColunas = QStringLiteral(
    "select rowid as rid, serie, nfnr, dte, nmcli, vrnf, Chave from nf_dados");

// A file name that stays inside the folder it is joined to.
bool nomeSimples(const QString& nome)
{
    return !nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && nome != QLatin1String(".")
           && nome != QLatin1String("..");
}

// Copies every file of the folder matching the pattern (and accepted by aceita) into destino.
void copiaPadrao(const QString& pasta, const QString& padrao, const QString& destino,
                 const nfe::AceitaArquivado& aceita, const pacote::Emitente& emitente, Resultado& r)
{
    nfe::CopiaArquivados(nfe::ArquivosDaPasta(pasta, padrao), destino, aceita, emitente, r);
}

// Copies the files of outros (full paths) whose names were not copied nor tried yet, as
// copiaPadrao does.
void copiaOutros(const QStringList& outros, const QString& destino, const nfe::AceitaArquivado& aceita,
                 const pacote::Emitente& emitente, Resultado& r)
{
    const QSet<QString> vistos = pacote::NomesSemCaixa(NomesDe(r.copiados) + NomesDe(r.falhas));
    const QStringList deixados = pacote::ArquivosRecusados(r.recusados) + pacote::ArquivosRecusados(r.alterados);
    const QSet<QString> recusados(deixados.begin(), deixados.end());
    QStringList novos;
    for (const QString& origem : outros)
        if (const QString nome = QFileInfo(origem).fileName();
            !nome.isEmpty() && !vistos.contains(pacote::NomeSemCaixa(nome)) && !recusados.contains(origem))
            novos << origem;
    nfe::CopiaArquivados(novos, destino, aceita, emitente, r);
}

}  // namespace

// ---- The list ------------------------------------------------------------------------------

QString OrdemDaEntrada(const QString& entrada)
{
    switch (entrada.isEmpty() ? u'\0' : entrada.at(0).unicode()) {
    case u'0': return QStringLiteral("dte");
    case u'1': return QStringLiteral("serie,nfnr");
    case u'2': return QStringLiteral("nmcli,dte,serie,nfnr");
    default: return {};
    }
}

Filtro FiltroData(const QDate& dia)
{
    // A date stored with its time still belongs to its day.
    return {QStringLiteral("dte >= ? and dte < ?"), {db::DateIso(dia), db::DateIso(dia.addDays(1))}};
}

Filtro FiltroCpf(const QString& documento)
{
    // By the digits typed, under the forms an invoice keeps them in; nothing for a blank key.
    const rotinas::CondicaoSql c = rotinas::BuscaPorDocumento(QStringLiteral("cpf"), documento);
    return {c.condicao, c.params};
}

Filtro FiltroPeriodo(const QDate& inicio, const QDate& fim)
{
    return {QStringLiteral("dte >= ? and dte < ?"), {db::DateIso(inicio), db::DateIso(fim.addDays(1))}};
}

Filtro FiltroNome(const QString& texto)
{
    // The typed text is taken as it stands: its own % and _ match themselves.
    QString t = texto;
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return {QStringLiteral("nmcli like ? escape '\\'"), {u'%' + t + u'%'}};
}

QString SqlLista(const Filtro& f, const QString& ordem)
{
    QString sql = kColunas;
    if (!f.condicao.isEmpty())
        sql += QStringLiteral(" where ") + f.condicao;
    return sql + QStringLiteral(" order by ") + ordem + QStringLiteral(", rowid");
}

QString NumeroBusca(const QString& digitado) { return vb::Format(digitado, QStringLiteral("######")); }

// ---- Files of one invoice ----------------------------------------------------------------

QString AnoMesDe(const QVariant& dte)
{
    if (dte.isNull() || !vb::IsDate(dte.toString()))
        return {};
    return nfe::cancelamento::AnoMes(vb::CDate(dte));
}

ArquivosNota ArquivosDaNota(const QString& anoMes, const QString& chave, const QString& idnf)
{
    ArquivosNota a;
    if (anoMes.isEmpty() || Var.PastaAutorizados.isEmpty())
        return a;
    a.pasta = nfe::PastaMesAutorizados(anoMes);
    const QString nome = idnf.trimmed();
    if (nomeSimples(nome))
        a.xml = fs::Resolve(a.pasta + nome);
    const QString k = chave.trimmed();
    if (nomeSimples(k)) {
        a.companheiro = fs::Resolve(a.pasta + k + QStringLiteral("-procNFedanfe.xml"));
        a.chave = k;
        a.pdf = fs::Resolve(a.pasta + k + QStringLiteral("-nfe.pdf"));
    }
    return a;
}

bool Cancelada(const ArquivosNota& a)
{
    return danfe::NfeCancelada(a.pasta, a.chave);
}

QStringList ArgsReimpressao(const ArquivosNota& a)
{
    if (Cancelada(a))
        return danfe::ArgsCancelada(a.xml);
    if (!a.companheiro.isEmpty() && fs::FileExists(a.companheiro))
        return danfe::ArgsDanfe(a.xml, a.companheiro);
    return danfe::ArgsXml(a.xml);
}

QStringList ArgsImpressaoLote(const ArquivosNota& a)
{
    if (Cancelada(a))
        return danfe::ArgsLoteCancelada(a.xml);
    return danfe::ArgsLote(a.xml);
}

// ---- DANFE PDF of a key -----------------------------------------------------------------

QString AnoMesDaChave(const QString& chave)
{
    if (!nfe::ChaveValida(chave))
        return {};
    return chave.mid(4, 2) + QStringLiteral("20") + chave.mid(2, 2);
}

QString Gera_PDF(const QString& chave)
{
    if (!danfe::ConfereMonitorPdf())
        return QStringLiteral("N");
    const QString anoMes = AnoMesDaChave(chave);
    if (anoMes.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Chave de acesso inválida!"), dlg::vbExclamation, dlg::kAtencao);
        return QStringLiteral("N");
    }
    const QString pasta = nfe::PastaMesAutorizados(anoMes);
    // A cancelled NF-e's PDF is its cancellation's, never the DANFE kept at issue.
    const auto cancelada = danfe::PdfDaCancelada(pasta, chave, dlg::vbExclamation);
    if (cancelada && cancelada->isEmpty())
        return QStringLiteral("N");
    const QString guardado = cancelada ? *cancelada : fs::Resolve(pasta + chave + QStringLiteral("-nfe.pdf"));
    const QString saida = danfe::PdfDanfeMonitor(chave);
    if (fs::FileExists(guardado)) {
        if (!nfe::CopiaArquivado(guardado, saida)) {
            dlg::MsgBox(QStringLiteral("Erro! Não foi possível copiar ") + guardado, dlg::vbExclamation,
                        dlg::kAtencao);
            return QStringLiteral("N");
        }
        return QStringLiteral("S");
    }
    const QString xml = fs::Resolve(nfe::ArquivoAutorizado(anoMes, chave));
    switch (danfe::PedeEAguardaDanfePdf(xml, chave, dlg::vbExclamation)) {
    case danfe::PedidoPdf::Pronto: return QStringLiteral("S");
    case danfe::PedidoPdf::Atrasado:
        dlg::MsgBox(QStringLiteral("Erro! Tente novamente!"), dlg::vbExclamation, dlg::kAtencao);
        break;
    case danfe::PedidoPdf::Falhou: break;
    }
    return QStringLiteral("N");
}

// ---- The month's XML files -------------------------------------------------------------

bool MesAnoValido(const QString& mesAno)
{
    if (!rotinas::SoDigitos(mesAno, 6))
        return false;
    const int mes = mesAno.left(2).toInt();
    const int ano = mesAno.mid(2).toInt();
    return mes >= 1 && mes <= 12 && AnoAceito(ano);
}

QString MesAnterior(const QDate& hoje)
{
    const QDate antes = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
    return antes.toString(QStringLiteral("MMyyyy"));
}

Resultado ReuneXmlDoMes(const QString& pastaMes, const QString& tipo, const QString& destino,
                        const QStringList& outros)
{
    Resultado r;
    const pacote::Emitente emitente = pacote::EmitenteAtual();
    const auto doTipo = [&](const QString& caminho) { return nfe::TipoDaNotaArquivada(caminho, tipo); };
    copiaPadrao(pastaMes, QStringLiteral("*-procnfe.xml"), destino, doTipo, emitente, r);
    // A cancellation's event goes whatever the type, as the month folder's events do.
    copiaOutros(outros, destino,
                [&](const QString& caminho) -> std::optional<bool> {
                    if (QFileInfo(caminho).fileName().endsWith(QLatin1String("_110111_01-procEventoNFe.xml"),
                                                               Qt::CaseInsensitive))
                        return true;
                    return doTipo(caminho);
                },
                emitente, r);
    copiaPadrao(pastaMes, QStringLiteral("*-proccancnfe.xml"), destino, {}, emitente, r);
    copiaPadrao(pastaMes, QStringLiteral("*_110111_01-procEventoNFe.xml"), destino, {}, emitente, r);
    return r;
}

bool NomeCopiavel(const QString& nome)
{
    const QString resto = nome.mid(44).trimmed();
    // The 4.00 cancellation is its event; the monitor and this program write its name in
    // different cases.
    return resto == QLatin1String("-procNFe.xml") || resto == QLatin1String("-procCancNFe.xml")
           || resto.compare(QLatin1String("_110111_01-procEventoNFe.xml"), Qt::CaseInsensitive) == 0;
}

Resultado CopiaXmlDoMes(const QString& pastaMes, const QString& destino, const QStringList& outros)
{
    Resultado r;
    const pacote::Emitente emitente = pacote::EmitenteAtual();
    copiaPadrao(pastaMes, QStringLiteral("*.xml"), destino,
                [](const QString& caminho) { return NomeCopiavel(QFileInfo(caminho).fileName()); }, emitente, r);
    copiaOutros(outros, destino, {}, emitente, r);
    return r;
}

QList<pacote::Autorizado> DoTipo(const QList<pacote::Autorizado>& autorizadas, const QString& tipo)
{
    QList<pacote::Autorizado> out;
    for (const pacote::Autorizado& a : autorizadas) {
        bool leva = a.cancelamento || tipo == QLatin1String("2");
        if (!leva && !a.arquivo.isEmpty())
            leva = nfe::TipoDaNotaArquivada(a.arquivo, tipo).value_or(true);  // unread: named, never hidden
        else if (!leva)
            leva = a.tipo.isEmpty() || a.tipo == tipo;
        if (leva)
            out << a;
    }
    return out;
}

QStringList CopiasArquivadas(const QList<pacote::Autorizado>& autorizadas)
{
    QStringList out;
    for (const pacote::Autorizado& a : autorizadas)
        if (!a.arquivo.isEmpty())
            out << a.arquivo;
    return out;
}

QStringList NomesDe(const QStringList& caminhos)
{
    QStringList out;
    for (const QString& c : caminhos)
        out << QFileInfo(fs::FromWindowsPath(c)).fileName();
    return out;
}

PacoteDoMes ReunePacoteDoMes(const QString& pastaMes, const QString& tipo,
                             const QList<pacote::Autorizado>& autorizadas)
{
    PacoteDoMes p;
    p.pasta = PreparaPastaPacote();
    p.preparado = !p.pasta.isEmpty();
    if (!p.preparado)
        return p;
    const QList<pacote::Autorizado> doTipo = DoTipo(autorizadas, tipo);
    p.resultado = ReuneXmlDoMes(pastaMes, tipo, p.pasta, CopiasArquivadas(doTipo));
    // A file the exit refused is named with why, not again as one the monitor never filed.
    p.fora = pacote::ForaDoPacote(doTipo, NomesDe(p.resultado.copiados) +
                                              NomesDe(pacote::ArquivosRecusados(p.resultado.recusados)) +
                                              NomesDe(pacote::ArquivosRecusados(p.resultado.alterados)));
    return p;
}

PacoteDoMes CopiaMesPara(const QString& pastaMes, const QString& destino,
                         const QList<pacote::Autorizado>& autorizadas)
{
    PacoteDoMes p;
    p.resultado = CopiaXmlDoMes(pastaMes, destino, CopiasArquivadas(autorizadas));
    p.fora = pacote::ForaDoPacote(autorizadas, NomesDe(p.resultado.copiados) +
                                                   NomesDe(pacote::ArquivosRecusados(p.resultado.recusados)) +
                                                   NomesDe(pacote::ArquivosRecusados(p.resultado.alterados)));
    return p;
}

QString PastaPacotes() { return fs::Join(Var.PastaPrograma, QStringLiteral("EnvioContador/")); }

QString PastaPacote() { return Var.PastaPrograma.isEmpty() ? QString() : fs::LastWorkFolder(PastaPacotes()); }

QString PreparaPastaPacote(QString* erro)
{
    // The earlier month's package is removed while the clerk goes on, and another copy's click
    // gathers in a folder of its own.
    if (Var.PastaPrograma.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("pasta do programa não informada");
        return {};
    }
    return fs::NewWorkFolder(PastaPacotes(), erro);
}

}  // namespace histnfe
