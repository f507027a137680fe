#include "maintenance/atualizacao.h"

#include "platform/fs.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas_sistema.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace atualizacao {

namespace {

const QString kArquivoConfig = QStringLiteral("atualizacao.ini");
const QString kSegredoSenha = QStringLiteral("atualizacao.senha");

// The update server's account was built into the program; it is a setting now, and an
// installation that has set no other keeps the account the server knows.
const QString kUsuarioPadrao = QStringLiteral("usuario");
QString SenhaPadraoServidor()
{
    return QStringLiteral("brulo");
}

// "name=value" lines of atualizacao.ini; "" when the file or the name is missing.
QString ValorConfig(const QString& nome)
{
    const auto linhas = settings::Lines(Var.PastaPrograma, kArquivoConfig);
    if (!linhas)
        return {};
    for (const QString& linha : *linhas) {
        const qsizetype i = linha.indexOf(u'=');
        if (i > 0 && linha.left(i).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(i + 1).trimmed();
    }
    return {};
}

std::optional<QDate> DataRegional(const QString& texto)
{
    if (!vb::IsDate(texto))
        return std::nullopt;
    return vb::CDate(texto);
}

// Hour and minute of "hh:mm" (characters 1-2 and 4-5).
std::optional<std::pair<int, int>> HoraMinuto(const QString& hora)
{
    bool okH = false, okM = false;
    const int h = hora.mid(0, 2).trimmed().toInt(&okH);
    const int m = hora.mid(3, 2).trimmed().toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    return std::make_pair(h, m);
}

}  // namespace

std::optional<Versao> LeVersaoInstalada(const QStringList& linhas)
{
    if (linhas.size() < 3)
        return std::nullopt;
    const auto data = DataRegional(linhas[1].mid(8, 10).trimmed());
    if (!data)
        return std::nullopt;
    return Versao{linhas[0].mid(8, 10).trimmed(), *data, linhas[2].mid(8, 10).trimmed()};
}

std::optional<Versao> LeVersaoPublicada(const QStringList& linhas)
{
    if (linhas.size() < 3)
        return std::nullopt;
    const auto data = DataRegional(linhas[1].trimmed());
    if (!data)
        return std::nullopt;
    return Versao{linhas[0].trimmed(), *data, linhas[2].trimmed()};
}

std::optional<double> NumeroVersao(const QString& texto)
{
    static const QRegularExpression numero(QStringLiteral("^\\d{1,9}([.,]\\d{1,9})?$"));
    const QString t = texto.trimmed();
    if (!numero.match(t).hasMatch())
        return std::nullopt;
    QString ponto = t;
    ponto.replace(u',', u'.');
    return ponto.toDouble();
}

std::optional<Oferta> Compara(const Versao& instalada, const Versao& publicada)
{
    const auto ni = NumeroVersao(instalada.numero);
    const auto np = NumeroVersao(publicada.numero);
    if (!ni || !np)
        return std::nullopt;
    if (*ni < *np)
        return Oferta::Versao;
    if (instalada.numero != publicada.numero)
        return Oferta::Nenhuma;
    if (instalada.data != publicada.data)
        return Oferta::Data;
    const auto hi = HoraMinuto(instalada.hora);
    const auto hp = HoraMinuto(publicada.hora);
    if (!hi || !hp)
        return std::nullopt;
    if (hi->first < hp->first || (hi->first == hp->first && hi->second < hp->second))
        return Oferta::Hora;
    return Oferta::Nenhuma;
}

QString TextoOferta(Oferta oferta)
{
    const QString base = QStringLiteral("Existe uma versão mais recente disponivel - ");
    switch (oferta) {
    case Oferta::Versao:
        return base + QStringLiteral("V!");
    case Oferta::Data:
        return base + QStringLiteral("D!");
    case Oferta::Hora:
        return base + QStringLiteral("H!");
    case Oferta::Nenhuma:
        break;
    }
    return {};
}

QString PerguntaOferta(Oferta oferta, const Versao& publicada)
{
    return TextoOferta(oferta) + u'\r' + QStringLiteral("Versão.:") + publicada.numero + QStringLiteral(" Data.:") +
           vb::Format(QVariant(publicada.data), QStringLiteral("Short Date")) + QStringLiteral(" Hora.:") +
           publicada.hora + u'\r' + QStringLiteral("Deseja Atualizar Agora?");
}

QChar ChaveAutomatica(const QString& pastaPrograma)
{
    const QString arquivo = settings::PathIn(pastaPrograma, QStringLiteral("nfe_update.txt"));
    if (!fs::FileExists(arquivo))
        return u'0';
    const auto ultima = text::LastLine(arquivo);
    return ultima && !ultima->isEmpty() ? ultima->at(0) : QChar();
}

int OpcaoChave(const QString& pastaPrograma)
{
    int opcao = 0;
    const auto linhas = settings::Lines(pastaPrograma, QStringLiteral("nfe_update.txt"));
    if (!linhas)
        return opcao;
    for (const QString& linha : *linhas) {
        if (linha.startsWith(u'0'))
            opcao = 0;
        else if (linha.startsWith(u'1'))
            opcao = 1;
    }
    return opcao;
}

bool GravaChave(const QString& pastaPrograma, int opcao)
{
    return text::WriteAllLines(settings::PathIn(pastaPrograma, QStringLiteral("nfe_update.txt")),
                               {OpcoesChave.value(opcao, OpcoesChave[0])}, true);
}

QString Url(const QString& caminho)
{
    QString base = rotinas::EnderecoTesteInternet().trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + caminho;
}

Credenciais CredenciaisServidor()
{
    Credenciais c;
    c.usuario = ValorConfig(QStringLiteral("usuario"));
    if (c.usuario.isEmpty())
        c.usuario = kUsuarioPadrao;
    if (const auto guardada = segredos::Le(kSegredoSenha)) {
        c.senha = *guardada;
    } else {
        c.senha = SenhaPadraoServidor();
        segredos::Grava(kSegredoSenha, c.senha);
    }
    return c;
}

bool DefineSenhaServidor(const QString& senha)
{
    return segredos::Grava(kSegredoSenha, senha);
}

std::optional<QByteArray> DigestoPublicado(const QByteArray& conteudo)
{
    const QByteArray t = conteudo.trimmed();
    if (t.size() < 64)
        return std::nullopt;
    const QByteArray d = t.left(64).toLower();
    for (char c : d)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    if (t.size() > 64 && !QChar::isSpace(uchar(t[64])))
        return std::nullopt;
    return d;
}

bool ConfereDigesto(const QString& arquivo, const QByteArray& digestoHex)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return false;
    return h.result().toHex() == digestoHex.toLower();
}

std::optional<Comando> ComandoPara(const QString& chave, const QString& arquivo)
{
#ifdef Q_OS_WIN
    (void)chave;
    return Comando{arquivo, {}};
#else
    QStringList palavras = QProcess::splitCommand(ValorConfig(chave));
    if (palavras.isEmpty())
        return std::nullopt;
    Comando c;
    c.programa = palavras.takeFirst();
    c.argumentos = palavras;
    c.argumentos << arquivo;
    return c;
#endif
}

bool EnderecoDeProgramaSeguro(const QString& url, QString* erro)
{
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return true;
    if (erro)
        *erro = QStringLiteral("Programas só são baixados por conexão segura (https), e o endereço do servidor em "
                               "internet.ini não é: ") +
                url + QStringLiteral(". Corrija o endereço para https://.");
    return false;
}

bool ConfereProgramaBaixado(const QString& url, const QString& arquivo, const Credenciais& conta, QString* erro)
{
    auto falha = [&](const QString& motivo) {
        fs::DeleteFile(arquivo);
        if (erro)
            *erro = motivo;
        return false;
    };
    QString inseguro;
    if (!EnderecoDeProgramaSeguro(url, &inseguro))
        return falha(inseguro);
    net::Request pedido;
    pedido.url = url + QStringLiteral(".sha256");
    pedido.user = conta.usuario;
    pedido.password = conta.senha;
    pedido.maxBodyBytes = 4096;
    const net::Response r = net::Send(pedido);
    const auto digesto = r.ok ? DigestoPublicado(r.body) : std::nullopt;
    if (!digesto)
        return falha(QStringLiteral("O servidor não publicou a conferência do arquivo baixado (") + pedido.url +
                     QStringLiteral(")."));
    if (!ConfereDigesto(arquivo, *digesto))
        return falha(QStringLiteral("O arquivo baixado não confere com o publicado pelo servidor."));
    return true;
}

QString SemComando(const QString& chave, const QString& arquivo)
{
    return QStringLiteral("Nenhum comando \"") + chave + QStringLiteral("=\" em ") + kArquivoConfig +
           QStringLiteral(" para executar ") + arquivo + u'.';
}

bool IniciaPrograma(const QString& chave, const QString& arquivo, QString* erro)
{
    const auto comando = ComandoPara(chave, arquivo);
    if (!comando) {
        if (erro)
            *erro = SemComando(chave, arquivo);
        return false;
    }
    if (!proc::Start(comando->programa, comando->argumentos)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível executar ") + comando->programa + u'.';
        return false;
    }
    return true;
}

}  // namespace atualizacao
