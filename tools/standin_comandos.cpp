#include "standin_comandos.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xml.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kOk = QStringLiteral("OK: Arquivo criado em: ");

QString chaveDoNome(const QString& caminho)
{
    const QString nome = QFileInfo(fs::FromWindowsPath(caminho)).fileName();
    const QString inicio = nome.left(44);
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    return digitos.match(inicio).hasMatch() ? inicio : QString();
}

}  // namespace

// The kinds of document whose copies the monitor makes: the NF-e and the CT-e.
struct StandInComandos::TipoDocumento {
    const char* chave;   // element of the authorised copy holding the key
    const char* inf;     // element whose Id is the document prefix and the key
    const char* prefixo;
    const char* copia;   // the printed copy's name
    const char* sufixo;  // of its PDF
};

namespace {

using TipoDocumento = StandInComandos::TipoDocumento;
const TipoDocumento kNfe{"chNFe", "infNFe", "NFe", "DANFE", "-nfe.pdf"};
const TipoDocumento kCte{"chCTe", "infCte", "CTe", "DACTE", "-cte.pdf"};
const TipoDocumento kMdfe{"chMDFe", "infMDFe", "MDFe", "DAMDFE", "-mdfe.pdf"};

// The access key of a document XML: its key element (authorised copy), else the Id of its
// information group, else the digits at the start of the file name.
QString chaveDoXml(const QString& caminho, const TipoDocumento& tipo = kNfe)
{
    xml::Document d;
    if (d.LoadFile(fs::Resolve(fs::FromWindowsPath(caminho)))) {
        const QString ch = d.SelectSingleNode(QStringLiteral("//") + QLatin1String(tipo.chave)).text().trimmed();
        if (ch.size() == 44)
            return ch;
        QString id = d.SelectSingleNode(QStringLiteral("//") + QLatin1String(tipo.inf)).attribute(QStringLiteral("Id"));
        if (id.startsWith(QLatin1String(tipo.prefixo)))
            id = id.mid(int(qstrlen(tipo.prefixo)));
        if (id.size() == 44)
            return id;
    }
    return chaveDoNome(caminho);
}

bool arquivoExiste(const QString& caminho)
{
    return !caminho.trimmed().isEmpty() && fs::FileExists(fs::FromWindowsPath(caminho));
}

}  // namespace

StandInComandos::StandInComandos(const QString& pastaMonitor, const QString& pastaPdf, QObject* parent)
    : QObject(parent), pasta_(fs::Folder(pastaMonitor)), pastaPdf_(fs::Folder(pastaPdf))
{
    connect(&timer_, &QTimer::timeout, this, [this] { Processa(); });
}

void StandInComandos::start(int intervaloMs) { timer_.start(intervaloMs); }

void StandInComandos::stop() { timer_.stop(); }

void StandInComandos::RespondeErro(const QString& comando, const QStringList& linhas, int vezes)
{
    erros_.push_back({comando, linhas, vezes});
}

QStringList StandInComandos::linhas() const
{
    QStringList out;
    for (const Comando& c : comandos_)
        out << c.linha;
    return out;
}

void StandInComandos::Limpa()
{
    comandos_.clear();
    emails_.clear();
    impressos_.clear();
    erros_.clear();
    pendentes_.clear();
    atual_ = {};
    emailAberto_ = false;
}

int StandInComandos::Processa()
{
    // An answer written from inside a slot must not start another round underneath.
    if (ocupado_ || parado_)
        return 0;
    ocupado_ = true;
    // Command files answered but kept: removed once their answer is gone.
    for (auto it = pendentes_.begin(); it != pendentes_.end();) {
        if (fs::FileExists(it->resposta)) {
            ++it;
            continue;
        }
        fs::DeleteFile(it->comando);
        it = pendentes_.erase(it);
    }
    int n = 0;
    if (tomaArquivo(Canal::Ent, QStringLiteral("ent.txt"), QStringLiteral("sai.txt")))
        ++n;
    if (tomaArquivo(Canal::EntNfe, QStringLiteral("EntNfe.TXT"), QStringLiteral("SaiNfe.txt")))
        ++n;
    ocupado_ = false;
    return n;
}

bool StandInComandos::tomaArquivo(Canal canal, const QString& nomeComando, const QString& nomeResposta)
{
    const QString arquivo = fs::Resolve(pasta_ + nomeComando);
    if (!fs::FileExists(arquivo))
        return false;
    for (const Pendente& p : pendentes_)
        if (p.comando == arquivo)
            return false;  // taken already, waiting for its answer to be read
    const auto lidas = text::ReadAllLines(arquivo);
    if (!lidas)
        return false;  // still held by its writer: next round
    Comando c;
    c.canal = canal;
    c.linha = lidas->isEmpty() ? QString() : lidas->first();
    const QString respostaArq = fs::Resolve(pasta_ + nomeResposta);
    if (apagaDepois_ && !mudo_)
        pendentes_.push_back({arquivo, respostaArq});
    else
        fs::DeleteFile(arquivo);

    QStringList resposta;
    if (!Analisa(c.linha.trimmed(), &c.nome, &c.args))
        resposta << "ERRO: Comando mal formado: " + c.linha;
    else if (!mudo_)
        resposta = executa(c);
    comandos_.push_back(c);
    emit comandoTomado(c);
    if (!mudo_)
        text::WriteAllLines(respostaArq, resposta, true);
    return true;
}

QStringList StandInComandos::executa(const Comando& c)
{
    const QString nome = c.nome.toLower();
    for (auto it = erros_.begin(); it != erros_.end(); ++it) {
        if (!it->comando.isEmpty() && it->comando.toLower() != nome)
            continue;
        const QStringList linhas = it->linhas;
        if (it->vezes > 0 && --it->vezes == 0)
            erros_.erase(it);
        return linhas;
    }
    const QStringList& a = c.args;
    auto arg = [&](int i) { return i < a.size() ? a.at(i) : QString(); };
    const QString ok = QStringLiteral("OK:");

    if (c.canal == Canal::EntNfe) {
        if (nome == QLatin1String("nfe.enviaremail"))
            return emailNfe(a);
        return {"ERRO: Comando inválido: " + c.nome};
    }
    if (nome == QLatin1String("nfe.imprimirdanfepdf"))
        return documentoPdf(a, kNfe);
    if (nome == QLatin1String("cte.imprimirdactepdf"))
        return documentoPdf(a, kCte);
    if (nome == QLatin1String("mdfe.imprimirdamdfepdf"))
        return documentoPdf(a, kMdfe);
    if (nome == QLatin1String("cte.imprimirdacte")) {
        if (!arquivoExiste(arg(0)))
            return {"ERRO: Arquivo não encontrado: " + arg(0)};
        impressos_ << arg(0);
        return {QStringLiteral("OK: DACTE impresso")};
    }
    if (nome == QLatin1String("cte.imprimirevento")) {
        for (int i : {0, 1})
            if (!arquivoExiste(arg(i)))
                return {"ERRO: Arquivo não encontrado: " + arg(i)};
        impressos_ << arg(0);
        return {QStringLiteral("OK: Evento impresso")};
    }
    if (nome == QLatin1String("nfe.imprimirdanfe")) {
        if (!arquivoExiste(arg(0)))
            return {"ERRO: Arquivo não encontrado: " + arg(0)};
        impressos_ << arg(0);
        return {QStringLiteral("OK: DANFE impresso")};
    }
    if (nome == QLatin1String("nfe.imprimireventopdf"))
        return eventoPdf(a);
    if (nome == QLatin1String("email.novo")) {
        atual_ = {};
        emailAberto_ = true;
        return {ok};
    }
    if (nome.startsWith(QLatin1String("email.")) && !emailAberto_)
        return {QStringLiteral("ERRO: Nenhum e-mail iniciado (EMAIL.Novo)")};
    if (nome == QLatin1String("email.adicionapara")) {
        if (arg(0).trimmed().isEmpty())
            return {QStringLiteral("ERRO: Endereço de e-mail não informado")};
        atual_.para << arg(0);
        return {ok};
    }
    if (nome == QLatin1String("email.assunto")) {
        atual_.assunto = arg(0);
        return {ok};
    }
    if (nome == QLatin1String("email.textoalternativo")) {
        atual_.corpo = arg(0);
        return {ok};
    }
    if (nome == QLatin1String("email.setprioridade")) {
        atual_.prioridade = arg(0);
        return {ok};
    }
    if (nome == QLatin1String("email.adicionaanexo")) {
        if (!arquivoExiste(arg(0)))
            return {"ERRO: Arquivo não encontrado: " + arg(0)};
        atual_.anexos << arg(0);
        return {ok};
    }
    if (nome == QLatin1String("email.enviar")) {
        if (atual_.para.isEmpty())
            return {QStringLiteral("ERRO: Nenhum destinatário informado")};
        emails_.push_back(atual_);
        atual_ = {};
        emailAberto_ = false;
        return {QStringLiteral("OK: E-mail enviado com sucesso")};
    }
    return {"ERRO: Comando inválido: " + c.nome};
}

QStringList StandInComandos::documentoPdf(const QStringList& args, const TipoDocumento& tipo)
{
    const QString xmlPath = args.value(0);
    if (!arquivoExiste(xmlPath))
        return {"ERRO: Arquivo não encontrado: " + xmlPath};
    const QString chave = chaveDoXml(xmlPath, tipo);
    if (chave.isEmpty())
        return {"ERRO: Chave de acesso não encontrada em " + xmlPath};
    QString erro;
    const QString pdf = criaPdf(chave + QLatin1String(tipo.sufixo),
                                {QString::fromLatin1(tipo.copia), "Chave de acesso: " + chave}, &erro);
    if (pdf.isEmpty())
        return {"ERRO: " + erro};
    return {kOk + pdf};
}

QStringList StandInComandos::eventoPdf(const QStringList& args)
{
    const QString evento = args.value(0);
    if (!arquivoExiste(evento))
        return {"ERRO: Arquivo não encontrado: " + evento};
    xml::Document d;
    if (!d.LoadFile(fs::Resolve(fs::FromWindowsPath(evento))))
        return {"ERRO: XML do evento inválido: " + d.errorText()};
    const QString tipo = d.SelectSingleNode(QStringLiteral("//tpEvento")).text().trimmed();
    const QString chave = d.SelectSingleNode(QStringLiteral("//chNFe")).text().trimmed();
    const int seq = d.SelectSingleNode(QStringLiteral("//nSeqEvento")).text().trimmed().toInt();
    if (tipo.isEmpty() || chave.size() != 44)
        return {"ERRO: Evento sem tipo ou chave: " + evento};
    QString erro;
    const QString nome = tipo + chave + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0')) + "-procEventoNfe.pdf";
    const QString pdf = criaPdf(nome, {"Evento " + tipo, "Chave de acesso: " + chave}, &erro);
    if (pdf.isEmpty())
        return {"ERRO: " + erro};
    return {kOk + pdf};
}

QStringList StandInComandos::emailNfe(const QStringList& args)
{
    const QString para = args.value(0);
    const QString xmlPath = args.value(1);
    if (para.trimmed().isEmpty())
        return {QStringLiteral("ERRO: Endereço de e-mail não informado")};
    if (!arquivoExiste(xmlPath))
        return {"ERRO: Arquivo não encontrado: " + xmlPath};
    Email e;
    e.para << para;
    e.anexos << xmlPath;
    e.assunto = args.value(3);
    emails_.push_back(e);
    return {QStringLiteral("OK: Email enviado com sucesso")};
}

QString StandInComandos::criaPdf(const QString& nome, const QStringList& linhas, QString* erro)
{
    if (!fs::CreateFolder(pastaPdf_, true)) {
        *erro = "Não foi possível criar a pasta " + pastaPdf_;
        return {};
    }
    const QString destino = fs::Resolve(pastaPdf_ + nome);
    if (!text::WriteFileAtomic(destino, PdfSimples(linhas))) {
        *erro = "Não foi possível gravar " + destino;
        return {};
    }
    return destino;
}

bool StandInComandos::Analisa(const QString& linha, QString* nome, QStringList* args)
{
    args->clear();
    const int abre = linha.indexOf(u'(');
    if (abre < 0) {
        *nome = linha.trimmed();
        return !nome->isEmpty();
    }
    *nome = linha.left(abre).trimmed();
    if (nome->isEmpty() || !linha.endsWith(u')'))
        return false;
    const QString dentro = linha.mid(abre + 1, linha.size() - abre - 2);
    if (dentro.isEmpty())
        return true;
    QString atual;
    bool aspas = false;
    for (QChar ch : dentro) {
        if (ch == u'"') {
            aspas = !aspas;
            continue;
        }
        if (ch == u',' && !aspas) {
            *args << atual;
            atual.clear();
            continue;
        }
        atual += ch;
    }
    if (aspas)
        return false;
    *args << atual;
    return true;
}

QByteArray StandInComandos::PdfSimples(const QStringList& linhas)
{
    QByteArray conteudo = "BT /F1 14 Tf 50 780 Td 18 TL\n";
    for (const QString& l : linhas) {
        QByteArray t = text::EncodeCp1252(l);
        t.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        conteudo += "(" + t + ") Tj T*\n";
    }
    conteudo += "ET\n";
    const QByteArrayList objetos = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(conteudo.size()) + " >>\nstream\n" + conteudo + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (int i = 0; i < objetos.size(); ++i) {
        posicoes << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
