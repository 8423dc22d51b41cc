// Pinyin initials of 100,000 personal and account names, as a name list stores them.

#include "data/pinyin.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// A fixed seed makes every run time the same list: a surname, one or two given characters, then
// one of six suffixes, three of them empty, so about half the names carry a suffix.
QStringList chineseNames(int count)
{
    const QString surnames = QString::fromUtf8(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QString given = QString::fromUtf8(
        "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国志红玉梅文辉鑫宇浩然子涵欣怡梓轩"
        "一诺佳琪雨萱思远俊杰晨曦瑞博天佑嘉怡晓东海燕春生德福淑珍荣丹凤佩琳宏亮立新金龙");
    const QString suffixes[] = {QString(), QString(), QString(),
                                QString::fromUtf8("的工资卡"), QString::fromUtf8("建设银行"), QStringLiteral("2")};
    std::mt19937 rng(20240301);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name = surnames.at(rng() % surnames.size());
        const int len = 1 + rng() % 2;
        for (int k = 0; k < len; ++k)
            name += given.at(rng() % given.size());
        name += suffixes[rng() % std::size(suffixes)];
        names << name;
    }
    return names;
}

void BM_PinyinInitialsOfNames(benchmark::State& state)
{
    const QStringList names = chineseNames(100000);
    // total goes to DoNotOptimize so the pass over all 100,000 names can't be dropped as unused
    // work.
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& name : names)
            total += PinyinInitials(name, PinyinUnknownMark, 255).size();
        benchmark::DoNotOptimize(total);
    }
    // Iterations times 100,000 names, so the report gives names per second.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_PinyinInitialsOfNames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
