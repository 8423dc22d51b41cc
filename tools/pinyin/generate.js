#!/usr/bin/env node
// Generates src/data/pinyin_table.cpp: the syllable list and the reading table
// of every GBK double-byte code.  See README.md for the rules.
//
//   cd tools/pinyin && npm ci && node generate.js
//
// Needs a C compiler (cc, or $CC) for the small glibc iconv helper gbk_codes.c,
// so that the codes are mapped exactly as the program's GBK conversion does.

'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { polyphonic } = require('pinyin-pro');
const pinyinPro = require('pinyin-pro/package.json');

const here = __dirname;
const outFile = path.resolve(here, '../../src/data/pinyin_table.cpp');

// Entries 1-393: the Mandarin syllables, alphabetical, u-umlaut written v.
// These are the main readings of the GB2312 hanzi, less the interjections
// o, yo, ng and the syllables fo, gei, ei, dia, cen, nou that the list lacks
// (ei, dia, cen, nou come back as entries 395-400).
const MAIN_SYLLABLES = `
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can
cang cao ce ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan
chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de deng di dian
diao die ding diu dong dou du duan dui dun duo e en er fa fan fang fei fen feng fou fu ga
gai gan gang gao ge gen geng gong gou gu gua guai guan guang gui gun guo ha hai han hang
hao he hei hen heng hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie
jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai
kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling
liu long lou lu luan lun luo lv lve ma mai man mang mao me mei men meng mi mian miao mie
min ming miu mo mou mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning
niu nong nu nuan nuo nv nve ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping
po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re
ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan
shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou
su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui
tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu
xu xuan xue xun ya yan yang yao ye yi yin ying yong you yu yuan yue yun za zai zan zang
zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai
zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
`.trim().split(/\s+/);

// Entry 394 is empty; 395-405 follow.
const EXTRA_SYLLABLES = ['ei', 'm', 'n', 'dia', 'cen', 'nou', 'jv', 'qv', 'xv', 'lv', 'nv'];

// Readings chosen by hand: the reading these characters take in household
// bookkeeping words (银行, 增长, 还款), readings the data lacks (嗯 en, 呒 mu),
// and 髟, which stays without a reading.  null means no reading.
const OVERRIDES = {
  '行': 'hang',
  '长': 'zhang',
  '还': 'huan',
  '嗯': 'en',
  '呒': 'mu',
  '髟': null,
};

// Characters whose entry is checked after generation (null = no reading).
const EXPECTED = {
  '行': 'hang', '长': 'zhang', '重': 'zhong', '乐': 'le', '还': 'huan', '调': 'tiao',
  '卡': 'ka', '账': 'zhang', '债': 'zhai', '银': 'yin', '绿': 'lv', '率': 'lv',
  '曾': 'ceng', '仇': 'chou', '都': 'dou', '着': 'zhe', '嗯': 'en', '呒': 'mu',
  '佛': null, '给': null, '髟': null,
};

function fail(message) {
  console.error('generate.js: ' + message);
  process.exit(1);
}

// GBK code -> Unicode code point, as glibc iconv maps them.
function gbkCodes() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gbk-codes-'));
  try {
    const exe = path.join(dir, 'gbk_codes');
    execFileSync(process.env.CC || 'cc', ['-O2', '-o', exe, path.join(here, 'gbk_codes.c')], { stdio: 'inherit' });
    const text = execFileSync(exe, { encoding: 'utf8', maxBuffer: 16 << 20 });
    const map = new Map();
    for (const line of text.trim().split('\n')) {
      const [code, cp] = line.split(' ');
      map.set(parseInt(code, 16), parseInt(cp, 16));
    }
    return map;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function isIdeograph(cp) {
  return (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0x3400 && cp <= 0x4dbf) || (cp >= 0xf900 && cp <= 0xfaff);
}

// The character's main reading (the first one the data lists), or null.
function mainReading(ch) {
  if (Object.prototype.hasOwnProperty.call(OVERRIDES, ch))
    return OVERRIDES[ch];
  // A compatibility ideograph reads as its canonical equivalent.
  const base = ch.normalize('NFC');
  const readings = polyphonic(base, { toneType: 'none', v: true })[0];
  if (!readings || readings === base)
    return null;
  return readings.split(' ')[0];
}

function main() {
  if (MAIN_SYLLABLES.length !== 393)
    fail(`expected 393 main syllables, have ${MAIN_SYLLABLES.length}`);
  const sorted = [...MAIN_SYLLABLES].sort();
  if (sorted.some((s, i) => s !== MAIN_SYLLABLES[i] || (i > 0 && s === sorted[i - 1])))
    fail('main syllables are not sorted and unique');
  const syllables = [...MAIN_SYLLABLES, '', ...EXTRA_SYLLABLES];
  if (syllables.some(s => s.length > 6 || !/^[a-z]*$/.test(s)))
    fail('a syllable is longer than 6 letters or not lower case');
  const number = new Map();
  syllables.forEach((s, i) => { if (s && !number.has(s)) number.set(s, i + 1); });

  const codes = gbkCodes();
  const table = new Array(24066).fill(0);
  const unlisted = new Map();
  const byChar = new Map();
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    for (let trail = 0x40; trail <= 0xfe; ++trail) {
      const cp = codes.get(lead << 8 | trail);
      if (cp === undefined || !isIdeograph(cp))
        continue;
      const ch = String.fromCodePoint(cp);
      const reading = mainReading(ch);
      let n = 0;
      if (reading !== null) {
        n = number.get(reading) || 0;
        if (!n)
          unlisted.set(reading, (unlisted.get(reading) || '') + ch);
      }
      table[(lead - 0x81) * 191 + (trail - 0x40)] = n;
      byChar.set(ch, n);
    }
  }

  for (const [ch, want] of Object.entries(EXPECTED)) {
    const got = byChar.get(ch);
    const wantNumber = want === null ? 0 : number.get(want);
    if (got !== wantNumber)
      fail(`${ch} reads ${got ? syllables[got - 1] : 'nothing'}, expected ${want || 'nothing'}`);
  }

  const nonZero = table.filter(n => n !== 0).length;
  fs.writeFileSync(outFile, render(syllables, table, nonZero));
  console.log(`wrote ${path.relative(process.cwd(), outFile)}: ${nonZero} of ${table.length} entries have a reading`);
  for (const [reading, chars] of [...unlisted].sort())
    console.log(`  main reading "${reading}" is not in the list: ${chars}`);
}

function render(syllables, table, nonZero) {
  const out = [];
  out.push('// Generated by tools/pinyin/generate.js; do not edit.');
  out.push(`// Readings: npm package pinyin-pro ${pinyinPro.version} (${pinyinPro.license} licence, by ${pinyinPro.author}),`);
  out.push('// the main reading of each character; GBK codes mapped with glibc iconv "GBK".');
  out.push('// Regenerate: cd tools/pinyin && npm ci && node generate.js');
  out.push('');
  out.push('#include "data/pinyin_table.h"');
  out.push('');
  out.push('namespace PinyinTable {');
  out.push('');
  out.push('const char kSyllables[kSyllableCount + 1][7] = {');
  out.push('    "", // 0: no reading');
  syllables.forEach((s, i) => out.push(`    "${s}", // ${i + 1}`));
  out.push('};');
  out.push('');
  out.push(`// ${nonZero} entries have a reading.`);
  out.push('const std::uint16_t kReadings[kReadingCount] = {');
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    out.push(`    // 0x${lead.toString(16).toUpperCase()}40 - 0x${lead.toString(16).toUpperCase()}FE`);
    const row = table.slice((lead - 0x81) * 191, (lead - 0x80) * 191);
    for (let i = 0; i < row.length; i += 16)
      out.push('    ' + row.slice(i, i + 16).join(', ') + ',');
  }
  out.push('};');
  out.push('');
  out.push('} // namespace PinyinTable');
  out.push('');
  return out.join('\n');
}

main();
