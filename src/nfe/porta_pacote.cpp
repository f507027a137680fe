#include "nfe/porta_pacote.h"

#include "invoice/controle_dados.h"
#include "nfe/esquema_pedido.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace pacote {

namespace {

// An element's name without the prefix a signer may give it.
QString NomeLocal(const xml::Node& n) { return n.name().section(u':', -1); }

xml::Node Filho(const xml::Node& pai, const QString& nome)
{
    if (pai.isNull())
        return {};
    for (const xml::Node& n : pai.children())
        if (NomeLocal(n) == nome)
            return n;
    return {};
}

xml::Node Caminho(xml::Node no, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes)
        no = Filho(no, QString::fromLatin1(n));
    return no;
}

QString Texto(const xml::Node& pai, const char* nome) { return Filho(pai, QString::fromLatin1(nome)).text().trimmed(); }

// The issuer as an element names it: its CNPJ, or a CPF issuer's.
QString Autor(const xml::Node& no)
{
    const QString cnpj = Texto(no, "CNPJ");
    return cnpj.isEmpty() ? Texto(no, "CPF") : cnpj;
}

QString NomeAmbiente(const QString& tpAmb)
{
    return tpAmb == QLatin1String("1")   ? QStringLiteral("produção")
           : tpAmb == QLatin1String("2") ? QStringLiteral("homologação")
                                         : QStringLiteral("\"%1\"").arg(tpAmb);
}

// The kinds of file a package carries, by their root.
struct Forma {
    const char* raiz;
    const char* assinado;   // the element as asked (the document, the event)
    const char* info;       // its information group
    const char* resposta;   // the authority's answer beside it
    const char* respostaInfo;
    const char* chave;      // the key's element
    const char* prefixoId;  // a document's Id: this + its key ("" for an event)
};
constexpr Forma kFormas[] = {
    {"nfeProc", "NFe", "infNFe", "protNFe", "infProt", "chNFe", "NFe"},
    {"cteProc", "CTe", "infCte", "protCTe", "infProt", "chCTe", "CTe"},
    {"mdfeProc", "MDFe", "infMDFe", "protMDFe", "infProt", "chMDFe", "MDFe"},
    {"procEventoNFe", "evento", "infEvento", "retEvento", "infEvento", "chNFe", ""},
    {"procEventoCTe", "eventoCTe", "infEvento", "retEventoCTe", "infEvento", "chCTe", ""},
    {"procEventoMDFe", "eventoMDFe", "infEvento", "retEventoMDFe", "infEvento", "chMDFe", ""},
};

bool SoDigitos(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

Emitente EmitenteDaEmpresa(db::Database& dados)
{
    Emitente e;
    e.cnpj = text::DocumentoSemMascara(dados.Scalar(QStringLiteral("select cpf from empresa limit 1")).toString());
    e.tpAmb = Var.Ambiente.trimmed().left(1);
    if (e.tpAmb.isEmpty() && !Var.PastaDados.isEmpty())
        if (const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini")))
            e.tpAmb = linha->trimmed().left(1);
    return e;
}

Emitente EmitenteAtual()
{
    // Without its register the company is no one's: every file is refused, named with why.
    try {
        if (const db::DatabasePtr dados = saida::BancoDados())
            return EmitenteDaEmpresa(*dados);
    } catch (const db::DbError&) {
    }
    return {};
}

Emitente EmitenteDoTransporte()
{
    Emitente e = EmitenteAtual();
    e.tpAmb = Var.Ambiente.trimmed().left(1);
    return e;
}

QString RecusaNaSaida(const QByteArray& xml, const QString& nome, const Emitente& e)
{
    if (e.cnpj.isEmpty())
        return QStringLiteral("os dados da empresa emitente não estão cadastrados");
    xml::Document d;
    if (xml.trimmed().isEmpty() || !d.LoadUtf8(xml))
        return QStringLiteral("não é um XML legível");
    const xml::Node raiz = d.root();
    const QString nomeRaiz = NomeLocal(raiz);
    const Forma* forma = nullptr;
    for (const Forma& f : kFormas)
        if (nomeRaiz == QLatin1String(f.raiz))
            forma = &f;
    if (!forma)
        return QStringLiteral("<%1> não é um documento autorizado nem um evento registrado").arg(nomeRaiz);
    const bool evento = *forma->prefixoId == '\0';
    const xml::Node info = Caminho(raiz, {forma->assinado, forma->info});
    const xml::Node resposta = Caminho(raiz, {forma->resposta, forma->respostaInfo});
    if (info.isNull() || resposta.isNull())
        return QStringLiteral("<%1> sem o %2 e a resposta da SEFAZ a ele")
            .arg(nomeRaiz, evento ? QStringLiteral("evento") : QStringLiteral("documento"));

    // Its key: as its name, its content and the authority's answer carry it.
    QString chave;
    if (evento) {
        chave = Texto(info, forma->chave);
    } else {
        const QString id = info.attribute(QStringLiteral("Id")).trimmed();
        if (id.startsWith(QLatin1String(forma->prefixoId)))
            chave = id.mid(qsizetype(qstrlen(forma->prefixoId)));
    }
    if (chave.size() != 44 || !SoDigitos(chave))
        return QStringLiteral("não traz uma chave de acesso válida");
    if (const QString doNome = nome.left(44); doNome.size() == 44 && SoDigitos(doNome) && doNome != chave)
        return QStringLiteral("traz a chave %1, não a do seu nome").arg(chave);
    if (const QString daResposta = Texto(resposta, forma->chave); !daResposta.isEmpty() && daResposta != chave)
        return QStringLiteral("a resposta da SEFAZ é da chave %1, não da chave %2").arg(daResposta, chave);

    // The company's: in the key and as its issuer.
    const QString cnpj = e.cnpj.rightJustified(14, u'0');
    const QString autor = evento ? Autor(info) : Autor(Filho(info, QStringLiteral("emit")));
    if (chave.mid(6, 14) != cnpj || autor.rightJustified(14, u'0') != cnpj)
        return QStringLiteral("é de outro emitente (CNPJ/CPF %1), não da empresa (%2)")
            .arg(autor.isEmpty() ? chave.mid(6, 14) : autor, e.cnpj);

    // Of the company's environment, the request's and the answer's alike.
    const QString ambiente = evento ? Texto(info, "tpAmb") : Texto(Filho(info, QStringLiteral("ide")), "tpAmb");
    const QString ambienteResposta = Texto(resposta, "tpAmb");
    if (ambiente != ambienteResposta)
        return QStringLiteral("o %1 é do ambiente de %2 e a resposta da SEFAZ do de %3")
            .arg(evento ? QStringLiteral("evento") : QStringLiteral("documento"), NomeAmbiente(ambiente),
                 NomeAmbiente(ambienteResposta));
    if (!e.tpAmb.isEmpty() && ambiente != e.tpAmb)
        return QStringLiteral("é do ambiente de %1 e a empresa emite em %2").arg(NomeAmbiente(ambiente), NomeAmbiente(e.tpAmb));

    if (const QString esquema = nfe::RecusaEsquemaArquivo(xml); !esquema.isEmpty())
        return QStringLiteral("não passa no esquema da SEFAZ (%1)").arg(esquema);
    return {};
}

namespace {

// The file as it lies (a path as listed, already resolved), read in one piece of its own size: a
// month is tens of thousands of small files read on several threads at once, and a buffer larger
// than the file, given back to the system after each, costs them more than the check. With it,
// what makes it this file and no other: its size and write time as the open file has them.
struct Lido {
    QByteArray bytes;
    qint64 tamanho = 0;
    qint64 escrita = 0;  // ns
};
std::optional<Lido> LeInteiro(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Lido lido;
    struct stat st {};
    if (::fstat(f.handle(), &st) != 0)
        return std::nullopt;
    lido.tamanho = qint64(st.st_size);
    lido.escrita = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    lido.bytes = QByteArray(qsizetype(lido.tamanho), Qt::Uninitialized);
    for (qint64 n = 0; n < lido.tamanho;) {
        const qint64 r = f.read(lido.bytes.data() + n, lido.tamanho - n);
        if (r <= 0)
            return std::nullopt;
        n += r;
    }
    // A file that grew while read is not the file stat named.
    char mais = 0;
    if (f.read(&mais, 1) != 0)
        return std::nullopt;
    return lido;
}

// The exit's verdicts for this process, per file and company: a month's package is clicked again
// and again over the same tens of thousands of files, and the schema's check is by far the
// dearest part of a file's way out. A verdict stands only for the very file it was given: the
// same path, size, write time and content (its SHA-1, cheap beside the schema); a file changed,
// replaced or written again under the name is checked again.
struct Veredito {
    qint64 tamanho = 0;
    qint64 escrita = 0;
    QByteArray sha1;
    QString motivo;
};
struct Vereditos {
    std::mutex m;
    QHash<QString, Veredito> porArquivo;  // path + company + environment
};
Vereditos& VereditosDoProcesso()
{
    static Vereditos v;
    return v;
}
QString ChaveVeredito(const QString& caminho, const Emitente& e)
{
    return caminho + QChar(u'\n') + e.cnpj + QChar(u'\n') + e.tpAmb;
}

QString ConfereUm(const QString& caminho, const Emitente& e)
{
    const auto lido = LeInteiro(caminho);
    if (!lido)
        return QStringLiteral("não pôde ser lido");
    const QByteArray sha1 = QCryptographicHash::hash(lido->bytes, QCryptographicHash::Sha1);
    const QString chave = ChaveVeredito(caminho, e);
    Vereditos& v = VereditosDoProcesso();
    {
        std::lock_guard trava(v.m);
        const auto it = v.porArquivo.constFind(chave);
        if (it != v.porArquivo.cend() && it->tamanho == lido->tamanho && it->escrita == lido->escrita &&
            it->sha1 == sha1)
            return it->motivo;
    }
    QString motivo = RecusaNaSaida(lido->bytes, QFileInfo(caminho).fileName(), e);
    std::lock_guard trava(v.m);
    v.porArquivo.insert(chave, {lido->tamanho, lido->escrita, sha1, motivo});
    return motivo;
}

}  // namespace

QList<Recusado> ConfereNaSaida(const QStringList& arquivos, const Emitente& e)
{
    std::vector<QString> motivos(size_t(arquivos.size()));
    // A month is tens of thousands of files: read and checked on the processor's cores but one,
    // which the window's thread keeps to step the clerk's line meanwhile.
    fs::RunStepping([&] {
        std::atomic<qsizetype> proximo{0};
        auto trabalha = [&] {
            for (qsizetype i = proximo++; i < arquivos.size(); i = proximo++)
                motivos[size_t(i)] = ConfereUm(arquivos.at(i), e);
        };
        const unsigned nucleos = std::max(std::thread::hardware_concurrency(), 2u);
        const qsizetype ajudantes = std::min<qsizetype>(qsizetype(nucleos) - 2, arquivos.size() / 64);
        std::vector<std::thread> fios;
        for (qsizetype i = 0; i < ajudantes; ++i)
            fios.emplace_back(trabalha);
        trabalha();
        for (std::thread& t : fios)
            t.join();
    });
    QList<Recusado> out;
    for (qsizetype i = 0; i < arquivos.size(); ++i)
        if (!motivos[size_t(i)].isEmpty())
            out.append({arquivos.at(i), motivos[size_t(i)]});
    return out;
}

QStringList ArquivosRecusados(const QList<Recusado>& recusados)
{
    QStringList out;
    for (const Recusado& r : recusados)
        out << r.arquivo;
    return out;
}

QString AvisoRecusados(const QString& documento, const QString& mesAno, const QList<Recusado>& recusados)
{
    if (recusados.isEmpty())
        return {};
    QStringList linhas;
    linhas << QStringLiteral("Atenção! %1 arquivo(s) XML de %2 de %3 recusado(s) na conferência e fora do pacote: não "
                             "são um documento ou evento válido da empresa, no seu ambiente, pelo esquema da SEFAZ. "
                             "Verifique-os antes de enviá-los:")
                  .arg(recusados.size())
                  .arg(documento, mesAno);
    constexpr int kMostrados = 20;
    for (int i = 0; i < recusados.size() && i < kMostrados; ++i)
        linhas << QFileInfo(fs::FromWindowsPath(recusados.at(i).arquivo)).fileName() + QStringLiteral(": ") +
                      recusados.at(i).motivo;
    if (recusados.size() > kMostrados)
        linhas << QStringLiteral("... e mais %1.").arg(recusados.size() - kMostrados);
    return linhas.join(QStringLiteral("\r\n"));
}

}  // namespace pacote

namespace pacote {

QString AvisoDoPacote(const QString& documento, const QString& mesAno, const QList<Autorizado>& fora,
                      const QList<Recusado>& recusados)
{
    QStringList partes;
    for (const QString& p : {AvisoForaDoPacote(documento, mesAno, fora), AvisoRecusados(documento, mesAno, recusados)})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral("\r\n"));
}

}  // namespace pacote
