#include "nfe/pacote_mes.h"

#include "nfe/monitor_pastas.h"
#include "platform/dialogs.h"
#include "platform/fs.h"

namespace pacote {

std::optional<QDate> MesDoPacote(const QString& mesAno)
{
    const QString m = mesAno.trimmed();
    if (m.size() != 6 || !std::all_of(m.begin(), m.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const QDate d(m.mid(2).toInt(), m.left(2).toInt(), 1);
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return d;
}

QDate InicioDoMes(const QDate& dia) { return QDate(dia.year(), dia.month(), 1); }

QDate InicioDoMesSeguinte(const QDate& dia) { return InicioDoMes(dia).addMonths(1); }

QSet<QString> NomesSemCaixa(const QStringList& nomes)
{
    QSet<QString> out;
    out.reserve(nomes.size());
    for (const QString& n : nomes) {
        fs::ProgressStep();  // a month's package is tens of thousands of names
        out.insert(NomeSemCaixa(n));
    }
    return out;
}

QString CopiasNasPastas::Caminho(const QString& arquivo)
{
    fs::ProgressStep();  // once per document of the month
    const qsizetype barra = arquivo.lastIndexOf(u'/');
    const QString nome = arquivo.mid(barra + 1);
    if (nome.isEmpty())
        return {};
    const QString pasta = arquivo.left(barra + 1);  // "" for the working folder
    auto it = pastas_.find(pasta);
    if (it == pastas_.end()) {
        Pasta p;
        p.caminho = pasta.isEmpty() ? QString() : fs::Folder(fs::Resolve(pasta));
        // Stamped before it is listed: a name made meanwhile gives the next look another stamp.
        if (conferidas_)
            p.selo = fs::FolderStamp(p.caminho);
        // Listed in name order without regard to case: the first of a name's spellings is kept.
        for (const QString& n : fs::ListFiles(p.caminho)) {
            fs::ProgressStep();  // a month's folder holds tens of thousands of names
            p.nomes.insert(n);
            if (const QString k = NomeSemCaixa(n); !p.semCaixa.contains(k))
                p.semCaixa.insert(k, n);
        }
        it = pastas_.insert(pasta, std::move(p));
    }
    if (it->nomes.contains(nome))
        return it->caminho + nome;
    const QString achado = it->semCaixa.value(NomeSemCaixa(nome));
    return achado.isEmpty() ? QString() : it->caminho + achado;
}

void CopiasNasPastas::Confere()
{
    if (!conferidas_)
        return;
    for (auto it = pastas_.begin(); it != pastas_.end();) {
        const QByteArray agora = fs::FolderStamp(it->caminho);
        it = agora == it->selo || SoOsEscritos(*it, agora) ? std::next(it) : pastas_.erase(it);
    }
}

bool CopiasNasPastas::SoOsEscritos(Pasta& p, const QByteArray& agora)
{
    if (p.escritos.isEmpty() || agora.isEmpty())
        return false;
    const auto mudancas = fs::FolderChanges(p.caminho, p.selo, agora);
    if (!mudancas)
        return false;
    // Folders and hidden names (the temporaries a copy lands under) are never listed here.
    const auto conta = [](const fs::FolderChange& m) { return !m.folder && !m.name.startsWith(u'.'); };
    for (const fs::FolderChange& m : *mudancas)
        if (conta(m) && (!m.made || !p.escritos.contains(m.name)))
            return false;
    for (const fs::FolderChange& m : *mudancas) {
        if (!conta(m))
            continue;
        p.nomes.insert(m.name);
        if (const QString k = NomeSemCaixa(m.name); !p.semCaixa.contains(k))
            p.semCaixa.insert(k, m.name);
    }
    p.selo = agora;
    p.escritos.clear();
    return true;
}

void CopiasNasPastas::Escritos(const QStringList& arquivos)
{
    if (!conferidas_)
        return;
    for (const QString& arquivo : arquivos) {
        const qsizetype barra = arquivo.lastIndexOf(u'/');
        if (const auto it = pastas_.find(arquivo.left(barra + 1)); it != pastas_.end())
            it->escritos.insert(arquivo.mid(barra + 1));
    }
}

QString CopiasNasPastas::EventoArquivado(const QString& chave, const QString& nome, const QDate& emissao,
                                         const QDate& hoje)
{
    for (const QDate& mes : nfe::MesesDoEvento(chave, emissao, hoje))
        if (const QString c = Caminho(nfe::PastaMesAutorizados(mes.toString(QStringLiteral("MMyyyy"))) + nome);
            !c.isEmpty())
            return c;
    return {};
}

std::optional<QString> CopiasNasPastas::EventoDoPacote(const QString& chave, const QString& nome, const QDate& emissao,
                                                       bool comAPasta, const QStringList& outros)
{
    for (const QString& n : QStringList{nome} + outros)
        if (const QString arquivado = EventoArquivado(chave, n, emissao); !arquivado.isEmpty())
            return comAPasta ? std::nullopt : std::optional<QString>(arquivado);
    // The owner's copies of a month's events are in one folder too, listed once: a package of
    // thousands of cancellations asks the disk only of the copies kept.
    if (const QString guardado = nfe::EventoRegistradoGuardado(chave, nome);
        guardado.isEmpty() || Caminho(guardado).isEmpty())
        return QString();
    return nfe::EventoGuardadoExistente(chave, nome);
}

QList<Autorizado> ForaDoPacote(const QList<Autorizado>& autorizados, const QStringList& empacotados)
{
    const QSet<QString> levados = NomesSemCaixa(empacotados);
    QList<Autorizado> fora;
    for (const Autorizado& a : autorizados) {
        fs::ProgressStep();
        const QString nome = a.arquivo.section(u'/', -1).section(u'\\', -1);
        if (nome.isEmpty() || !levados.contains(NomeSemCaixa(nome)))
            fora << a;
    }
    return fora;
}

QString AvisoForaDoPacote(const QString& documento, const QString& mesAno, const QList<Autorizado>& fora)
{
    if (fora.isEmpty())
        return {};
    // A document and an event lack their files for different reasons and are got differently: the
    // clerk is told each apart.
    QList<Autorizado> documentos, eventos;
    for (const Autorizado& a : fora)
        (a.evento.isEmpty() && !a.cancelamento ? documentos : eventos) << a;
    QStringList linhas;
    if (!documentos.isEmpty())
        linhas << QStringLiteral("Atenção! %1 documento(s) %2 autorizado(s) em %3 fora do pacote: o monitor não arquivou o "
                                 "XML autorizado (assinado), só a resposta da SEFAZ. Obtenha o XML pelo monitor ou no "
                                 "portal da SEFAZ e envie-o à parte:")
                      .arg(documentos.size())
                      .arg(documento, mesAno);
    if (!eventos.isEmpty())
        linhas << QStringLiteral("Atenção! %1 evento(s) de %2 registrado(s) pela SEFAZ em %3 fora do pacote: o monitor não "
                                 "arquivou o evento, só a resposta da SEFAZ, que não vale como o evento. A consulta da "
                                 "situação pela chave (CONSULTAR) traz o evento que a SEFAZ registrou, levado no próximo "
                                 "pacote; ou obtenha-o no portal da SEFAZ e envie-o à parte:")
                      .arg(eventos.size())
                      .arg(documento, mesAno);
    // The list stays readable in a message box: the rest is counted.
    constexpr int kMostrados = 20;
    const QList<Autorizado> todos = documentos + eventos;
    for (int i = 0; i < todos.size() && i < kMostrados; ++i) {
        const Autorizado& a = todos.at(i);
        const QString evento = !a.evento.isEmpty() ? a.evento
                               : a.cancelamento    ? QStringLiteral("Cancelamento")
                                                   : QString();
        linhas << (evento.isEmpty() ? QStringLiteral("%1 Nº %2 Série %3 - Chave %4")
                                    : evento + QStringLiteral(" do %1 Nº %2 Série %3 - Chave %4"))
                      .arg(documento, a.numero.trimmed(), a.serie.trimmed(), a.chave.trimmed());
    }
    if (todos.size() > kMostrados)
        linhas << QStringLiteral("... e mais %1.").arg(todos.size() - kMostrados);
    return linhas.join(QStringLiteral("\r\n"));
}

bool AvisaAntesDeEnviar(const QString& fora, bool vazio, const QString& semMovimento, int iconeSemMovimento,
                        const QString& vazioComFora)
{
    if (vazio) {
        if (fora.isEmpty())
            dlg::MsgBox(semMovimento, iconeSemMovimento, dlg::kAtencao);
        else
            dlg::MsgBox(fora + QStringLiteral("\r\n") + vazioComFora, dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    // Named before the package goes: the clerk sends those apart.
    if (!fora.isEmpty())
        dlg::MsgBox(fora, dlg::vbExclamation, dlg::kAtencao);
    return true;
}

namespace {
std::function<void(const QString&)>& PausaAntesDeEmpacotar()
{
    static std::function<void(const QString&)> pausa;
    return pausa;
}
}  // namespace

void SetAntesDeEmpacotarTestHook(std::function<void(const QString& pasta)> pausa)
{
    PausaAntesDeEmpacotar() = std::move(pausa);
}

void AntesDeEmpacotar(const QString& pasta)
{
    if (const auto& pausa = PausaAntesDeEmpacotar())
        pausa(pasta);
}

}  // namespace pacote
