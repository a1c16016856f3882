<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Cli</name>
    <message>
        <source>Prints this help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>Prints the version.</source>
        <translation>显示版本。</translation>
    </message>
    <message>
        <source>Prints nothing but errors.</source>
        <translation>只显示错误。</translation>
    </message>
    <message>
        <source>Prints the same facts as one JSON document.</source>
        <translation>以一个 JSON 文档列出同样的内容。</translation>
    </message>
    <message>
        <source>The folder to write the slot files into.</source>
        <translation>写入各槽位文件的文件夹。</translation>
    </message>
    <message>
        <source>Lists what would be written and removed, and changes nothing.</source>
        <translation>列出将写入和删除的文件，不做任何改动。</translation>
    </message>
    <message>
        <source>For a damaged FILE: writes the slots before the error and names those it could not reach.</source>
        <translation>用于损坏的 FILE：写出出错之前的槽位，并列出未能读到的槽位。</translation>
    </message>
    <message>
        <source>The file to write; - is standard output.</source>
        <translation>要写入的文件；- 为标准输出。</translation>
    </message>
    <message>
        <source>Refuses to replace a file that exists.</source>
        <translation>不替换已存在的文件。</translation>
    </message>
    <message>
        <source>A .bmp or .png file, or a folder ending in / for several pictures; - is standard output.</source>
        <translation>一个 .bmp 或 .png 文件，多张图片时为以 / 结尾的文件夹；- 为标准输出。</translation>
    </message>
    <message>
        <source>The output's size, such as 800x480.</source>
        <translation>输出的尺寸，例如 800x480。</translation>
    </message>
    <message>
        <source>The size of that container's entry (slot 1 by default).</source>
        <translation>取该文件中某一项的尺寸（默认第 1 个槽位）。</translation>
    </message>
    <message>
        <source>cover (default: fill, crop around the centre), contain (bars), stretch.</source>
        <translation>cover（默认：铺满，居中裁切）、contain（留边）、stretch（拉伸）。</translation>
    </message>
    <message>
        <source>The colour behind transparency and of contain's bars (black).</source>
        <translation>透明处和 contain 留边的颜色（默认黑色）。</translation>
    </message>
    <message>
        <source>none (default: plain truncation), ordered or diffusion.</source>
        <translation>none（默认：直接截断）、ordered 或 diffusion。</translation>
    </message>
    <message>
        <source>Lists each entry of FILE as the reader sees it, then what is odd about the
file; exit status 1 if unpack would fail on it. FILE - is standard input.
</source>
        <translation>按读取程序所见列出 FILE 的每一项，再列出文件中的异常之处；
若分解会失败，退出状态为 1。FILE 为 - 时读标准输入。
</translation>
    </message>
    <message>
        <source>Writes the pictures of FILE as 1.bmp ... 8.bmp and removes the slot files of
entries without a picture, naming each file it removes. Without -C it writes
into a folder named after FILE, made if missing: StartUpRes/ for StartUpRes.dll
and for standard input; -C DIR writes into DIR, which must exist. FILE is read
through first: one it cannot read to its end changes no file. --salvage writes
what can be read of a damaged FILE before the error instead; --dry-run only
lists what would be written and removed.
</source>
        <translation>把 FILE 中的图片写成 1.bmp ... 8.bmp，并删除没有图片的项对应的槽位文件，
逐一列出删除的文件。不带 -C 时写入以 FILE 命名的文件夹（没有则新建）：
StartUpRes.dll 和标准输入写入 StartUpRes/；-C DIR 写入已存在的 DIR。
FILE 先被完整读一遍：读不到末尾的文件不会改动任何文件。--salvage 则写出
损坏的 FILE 在出错之前能读到的部分；--dry-run 只列出将写入和删除的文件。
</translation>
    </message>
    <message>
        <source>Composes OUT from DIR/1.bmp ... DIR/8.bmp (default: the current folder;
missing files make empty slots), or from the slots given one by one, N from
1 to 8: 1=boot.bmp 4=night.bmp. OUT - is standard output (the slot lines
then go to standard error).
</source>
        <translation>由 DIR/1.bmp ... DIR/8.bmp（默认当前文件夹；缺少的文件为空槽位）合成 OUT，
或由逐个给出的槽位合成，N 为 1 到 8：1=boot.bmp 4=night.bmp。
OUT 为 - 时写到标准输出（各槽位的行则写到标准错误）。
</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 给了两次</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>%1: slots are 1 to 8</source>
        <translation>%1：槽位为 1 到 8</translation>
    </message>
    <message>
        <source>%1: no file given</source>
        <translation>%1：没有给出文件</translation>
    </message>
    <message>
        <source>slot %1 given twice</source>
        <translation>槽位 %1 给了两次</translation>
    </message>
    <message>
        <source>pack needs -o OUT</source>
        <translation>pack 需要 -o OUT</translation>
    </message>
    <message>
        <source>pack takes one folder, not '%1' and '%2'</source>
        <translation>pack 只接受一个文件夹，不能同时是 '%1' 和 '%2'</translation>
    </message>
    <message>
        <source>pack takes a folder or N=FILE, not both ('%1')</source>
        <translation>pack 接受文件夹或 N=FILE，不能两者都有（'%1'）</translation>
    </message>
    <message>
        <source>empty folder name</source>
        <translation>文件夹名为空</translation>
    </message>
    <message>
        <source>empty file name</source>
        <translation>文件名为空</translation>
    </message>
    <message>
        <source>convert needs -o OUT</source>
        <translation>convert 需要 -o OUT</translation>
    </message>
    <message>
        <source>convert needs one of --size WxH and --like CONTAINER[:SLOT]</source>
        <translation>convert 需要 --size WxH 或 --like CONTAINER[:SLOT] 之一</translation>
    </message>
    <message>
        <source>convert takes at least one IMAGE</source>
        <translation>convert 至少需要一个 IMAGE</translation>
    </message>
    <message>
        <source>%1: no picture of this suffix can be written</source>
        <translation>%1：无法写入这种后缀的图片</translation>
    </message>
    <message>
        <source>%1 and %2 are the same file</source>
        <translation>%1 和 %2 是同一个文件</translation>
    </message>
    <message>
        <source>standard input (-) can be read once</source>
        <translation>标准输入（-）只能读一次</translation>
    </message>
    <message>
        <source>unknown option '%1' for %2</source>
        <translation>%2 没有选项 '%1'</translation>
    </message>
    <message>
        <source>help takes one COMMAND, not also '%1'</source>
        <translation>help 只接受一个 COMMAND，多出了 '%1'</translation>
    </message>
    <message>
        <source>help: unknown command '%1'</source>
        <translation>help：没有命令 '%1'</translation>
    </message>
    <message>
        <source>usage: </source>
        <translation>用法：</translation>
    </message>
    <message>
        <source>--version takes nothing, not '%1'</source>
        <translation>--version 不接受参数，多出了 '%1'</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>没有给出命令</translation>
    </message>
    <message>
        <source>unknown option '%1'</source>
        <translation>没有选项 '%1'</translation>
    </message>
    <message>
        <source>unknown command '%1'</source>
        <translation>没有命令 '%1'</translation>
    </message>
    <message>
        <source>Packs and unpacks StartUpRes.dll, the power-on pictures of the navigation
device, with the same commands as the Bootpane window, and makes any picture
into a BMP of the device's size.
</source>
        <translation>用与 Bootpane 窗口相同的命令合成和分解导航设备的开机图片文件 StartUpRes.dll，
并把任何图片做成设备尺寸的 BMP。
</translation>
    </message>
    <message>
        <source>'bootpane-cli help COMMAND' lists a command's options. After --, every
argument is a name, even one that starts with '-'.
Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.
</source>
        <translation>'bootpane-cli help COMMAND' 列出某个命令的选项。-- 之后的每个参数都是名称，
即使以 '-' 开头。
退出状态：0 完成，1 失败（原因写在标准错误），2 用法错误。
</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Try '%1'.</source>
        <translation>请运行 '%1' 查看用法。</translation>
    </message>
    <message>
        <source>%1: the output must end in .bmp or .png</source>
        <translation>%1：输出文件必须以 .bmp 或 .png 结尾</translation>
    </message>
    <message>
        <source>standard input (-) needs -o FILE, not a folder</source>
        <translation>标准输入（-）需要 -o FILE，不能是文件夹</translation>
    </message>
    <message>
        <source>%1: two pictures would both be written there</source>
        <translation>%1：两张图片会写到同一个文件</translation>
    </message>
    <message>
        <source>several pictures go into a folder: -o DIR/</source>
        <translation>多张图片要写入文件夹：-o DIR/</translation>
    </message>
    <message>
        <source>%1 -&gt; %2, %3 x %4</source>
        <translation>%1 -&gt; %2，%3 x %4</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 字节</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>1 word</source>
        <translation>1 个字</translation>
    </message>
    <message>
        <source>%1 words</source>
        <translation>%1 个字</translation>
    </message>
    <message>
        <source>1 pixel</source>
        <translation>1 个像素</translation>
    </message>
    <message>
        <source>%1 pixels</source>
        <translation>%1 个像素</translation>
    </message>
    <message>
        <source>slot 8 as it was</source>
        <translation>槽位 8 保持原样</translation>
    </message>
    <message>
        <source>slots %1 to 8 as they were</source>
        <translation>槽位 %1 到 8 保持原样</translation>
    </message>
    <message>
        <source>dataSize %1 is not width x height x 2 = %2</source>
        <translation>dataSize %1 不等于 宽 x 高 x 2 = %2</translation>
    </message>
    <message>
        <source>; its odd last byte is left to the next entry header</source>
        <translation>；最后多出的一个字节留给下一项的头部</translation>
    </message>
    <message>
        <source>; %1 outside the picture</source>
        <translation>；%1在图片之外</translation>
    </message>
    <message>
        <source>; %1 left white</source>
        <translation>；%1留白</translation>
    </message>
    <message>
        <source>the file is %1</source>
        <translation>这个文件%1</translation>
    </message>
    <message>
        <source>the file is cut short: %1, less than the 4-byte file header</source>
        <translation>文件不完整：只有 %1，不足 4 字节的文件头</translation>
    </message>
    <message>
        <source>entryCount is %1, not 8 (the reader ignores it)</source>
        <translation>entryCount 为 %1，不是 8（读取时忽略）</translation>
    </message>
    <message>
        <source>the file is cut short at offset %1: the header of slot %2 needs 20 bytes, only %3 left</source>
        <translation>文件在偏移 %1 处不完整：槽位 %2 的头部需要 20 字节，只剩 %3</translation>
    </message>
    <message>
        <source>the file is cut short at offset %1: a single byte where word %2 of slot %3 should be</source>
        <translation>文件在偏移 %1 处不完整：槽位 %3 的第 %2 个字只剩一个字节</translation>
    </message>
    <message>
        <source>slot %1: the file ends at offset %2, after %3 of its %4</source>
        <translation>槽位 %1：文件在偏移 %2 处结束，%4中只有 %3 个</translation>
    </message>
    <message>
        <source>slot %1: kind is %2, the writer puts %3 here (the reader ignores it)</source>
        <translation>槽位 %1：kind 为 %2，写入时此处为 %3（读取时忽略）</translation>
    </message>
    <message>
        <source>slot %1: no image, yet dataSize is %2 (no pixel data is read)</source>
        <translation>槽位 %1：没有图片，但 dataSize 为 %2（不读像素数据）</translation>
    </message>
    <message>
        <source>slot %1: %2</source>
        <translation>槽位 %1：%2</translation>
    </message>
    <message>
        <source>the file holds no entries</source>
        <translation>文件中没有任何项</translation>
    </message>
    <message>
        <source>the file holds %1 of 8 entries</source>
        <translation>文件中只有 8 项中的 %1 项</translation>
    </message>
    <message>
        <source>%1; the unpack leaves %2</source>
        <translation>%1；分解时%2</translation>
    </message>
    <message>
        <source>%1 after the eighth entry, from offset %2, never read</source>
        <translation>第八项之后从偏移 %2 起有 %1，不会被读取</translation>
    </message>
    <message>
        <source>%1: %2 bytes, entryCount %3</source>
        <translation>%1：%2 字节，entryCount %3</translation>
    </message>
    <message>
        <source>%1: %2 bytes</source>
        <translation>%1：%2 字节</translation>
    </message>
    <message>
        <source>nothing odd</source>
        <translation>没有异常</translation>
    </message>
    <message>
        <source>odd: %1</source>
        <translation>异常：%1</translation>
    </message>
    <message>
        <source>unpack: reads the file without error</source>
        <translation>分解：能无误地读完文件</translation>
    </message>
    <message>
        <source>unpack: fails at slot %1: %2</source>
        <translation>分解：在槽位 %1 失败：%2</translation>
    </message>
    <message>
        <source>unpack: fails: %1</source>
        <translation>分解：失败：%1</translation>
    </message>
    <message>
        <source>slot %1: not reached for the error below, left as it was</source>
        <translation>%1:因下面的错误未能读到，保持原样</translation>
    </message>
    <message>
        <source>slot %1: no entry in the file, left as it was</source>
        <translation>%1:文件中没有这一项，保持原样</translation>
    </message>
    <message>
        <source>slot %1: empty</source>
        <translation>%1:不存在</translation>
    </message>
    <message>
        <source>slot %1: %2, %3 x %4</source>
        <translation>%1:%2，%3 x %4</translation>
    </message>
    <message>
        <source>removed %1</source>
        <translation>已删除 %1</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>%1文件合成完成</translation>
    </message>
    <message>
        <source>unpacked %1 into %2</source>
        <translation>%1文件分解完成</translation>
    </message>
    <message>
        <source>%1: cannot make the folder (%2)</source>
        <translation>%1：无法新建文件夹（%2）</translation>
    </message>
    <message>
        <source>would make the folder %1</source>
        <translation>将新建文件夹 %1</translation>
    </message>
    <message>
        <source>would write %1, %2 x %3</source>
        <translation>将写入 %1，%2 x %3</translation>
    </message>
    <message>
        <source>would remove %1</source>
        <translation>将删除 %1</translation>
    </message>
    <message>
        <source>slot %1: %2: %3</source>
        <translation>槽位 %1：%2：%3</translation>
    </message>
    <message>
        <source>%1: holds none of the slot files 1.bmp to 8.bmp</source>
        <translation>%1：没有任何槽位文件 1.bmp 到 8.bmp</translation>
    </message>
    <message>
        <source>-: standard output is a terminal; redirect it to a file or a pipe</source>
        <translation>-：标准输出是终端；请重定向到文件或管道</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1：不是普通文件</translation>
    </message>
    <message>
        <source>%1: no such folder</source>
        <translation>%1：没有这个文件夹</translation>
    </message>
    <message>
        <source>%1: exists, not replaced (--no-clobber)</source>
        <translation>%1：已存在，未替换（--no-clobber）</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>标准输出</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>not a picture container: it is %1</source>
        <translation>不是开机图片文件：它是%1</translation>
    </message>
    <message>
        <source>Cannot open file %1. %2</source>
        <translation>无法打开文件 %1。%2</translation>
    </message>
    <message>
        <source>Cannot create file %1. %2</source>
        <translation>无法创建文件 %1。%2</translation>
    </message>
    <message>
        <source>Cannot create folder %1. %2</source>
        <translation>无法创建文件夹 %1。%2</translation>
    </message>
    <message>
        <source>stopped after %1 bytes: no container holds more than %2 (eight pictures at the size limit)</source>
        <translation>读到 %1 字节时停止：开机图片文件最多 %2 字节（八张尺寸上限的图片）</translation>
    </message>
    <message>
        <source>stopped after %1 bytes: standard input is kept no further than %2 bytes, the most a container holds (eight pictures at the size limit)</source>
        <translation>读到 %1 字节时停止：标准输入最多保留 %2 字节，即开机图片文件的上限（八张尺寸上限的图片）</translation>
    </message>
    <message>
        <source>-: standard output is closed</source>
        <translation>-：标准输出已关闭</translation>
    </message>
    <message>
        <source>-: cannot write standard output</source>
        <translation>-：无法写入标准输出</translation>
    </message>
    <message>
        <source>Also writes each dither side by side into this PNG.</source>
        <translation>另把各种抖动方式并排写入这个 PNG。</translation>
    </message>
    <message>
        <source>The picture to write; - is standard output.</source>
        <translation>要写入的图片；- 为标准输出。</translation>
    </message>
    <message>
        <source>The card's size, such as 800x480.</source>
        <translation>测试卡的尺寸，例如 800x480。</translation>
    </message>
    <message>
        <source>The slot number in the mark, 1 to 8 (with --size).</source>
        <translation>标记中的槽位编号，1 到 8（与 --size 一起用）。</translation>
    </message>
    <message>
        <source>Makes a picture of exactly the size given, or of the size of a container's
entry (slot 1 unless :SLOT is given), from any picture Qt reads and from HEIC
and AVIF photos, each pixel already a device colour. OUT's suffix says the
format: .bmp the device's BMP, .png the same colours as PNG. Several pictures
go into a folder, -o DIR/, each as DIR/NAME.bmp. IMAGE - is standard input,
OUT - standard output (a BMP). --preview FILE also writes the picture and each
dither side by side, with an enlarged crop where plain truncation bands most,
and prints each dither's error.
</source>
        <translation>把 Qt 能读的任何图片以及 HEIC、AVIF 照片做成给定尺寸的图片，或做成开机文件中
某一项的尺寸（默认第 1 个槽位，可用 :SLOT 指定），每个像素都已是设备的颜色。
OUT 的后缀决定格式：.bmp 为设备用的 BMP，.png 为同样颜色的 PNG。多张图片写入
文件夹 -o DIR/，每张为 DIR/名称.bmp。IMAGE 为 - 时读标准输入，
OUT 为 - 时写到标准输出（BMP）。--preview FILE 另把图片和各种抖动方式并排写入，
附上直接截断色带最明显处的放大图，并列出每种抖动的误差。
</translation>
    </message>
    <message>
        <source>Draws the eight slots of CONTAINER in one picture, two rows of four, each as
the device shows its words, with its number and size; marks an absent slot,
a slot of another size than the others, an odd dataSize and a file cut short.
PNG unless OUT names another format Qt writes (.bmp, .jpg); OUT - is
standard output.
</source>
        <translation>把 CONTAINER 的八个槽位画在一张图里，两行各四个，每个都按设备显示其数据的样子，
附上编号和尺寸；标出空槽位、尺寸与其他不同的槽位、异常的 dataSize 和不完整的文件。
默认 PNG，OUT 可以是 Qt 能写的其他格式（.bmp、.jpg）；OUT 为 - 时写到标准输出。
</translation>
    </message>
    <message>
        <source>Makes a slot BMP to check a device with: bars of the eight pure device
colours, ramps over every level of red, green, blue and grey, a one-pixel
frame at the edge and the slot number in a mark in the top-left corner
(the --like slot, else --slot N, else 1). OUT - is standard output.
</source>
        <translation>做一张检查设备用的槽位 BMP：八种纯设备颜色的色条、红绿蓝和灰的全部色阶、
边缘一像素的边框，以及左上角标记中的槽位编号（--like 的槽位，否则 --slot N，
否则 1）。OUT 为 - 时写到标准输出。
</translation>
    </message>
    <message>
        <source>%1 takes one %2</source>
        <translation>%1 需要一个 %2</translation>
    </message>
    <message>
        <source>%1 takes one %2, not also '%3'</source>
        <translation>%1 只接受一个 %2，多出了 '%3'</translation>
    </message>
    <message>
        <source>--preview writes a file, not standard output</source>
        <translation>--preview 写入文件，不能是标准输出</translation>
    </message>
    <message>
        <source>testcard needs -o OUT.bmp</source>
        <translation>testcard 需要 -o OUT.bmp</translation>
    </message>
    <message>
        <source>testcard needs one of --size WxH and --like CONTAINER[:SLOT]</source>
        <translation>testcard 需要 --size WxH 或 --like CONTAINER[:SLOT] 之一</translation>
    </message>
    <message>
        <source>testcard takes --slot with --size; --like names its slot as CONTAINER:SLOT</source>
        <translation>testcard 的 --slot 与 --size 一起用；--like 以 CONTAINER:SLOT 指定槽位</translation>
    </message>
    <message>
        <source>testcard takes no operand, not '%1'</source>
        <translation>testcard 不接受操作数，多出了 '%1'</translation>
    </message>
    <message>
        <source>sheet needs -o OUT.png</source>
        <translation>sheet 需要 -o OUT.png</translation>
    </message>
    <message>
        <source>--preview shows one picture, not several</source>
        <translation>--preview 只能显示一张图片</translation>
    </message>
    <message>
        <source>slot %1 is %2 x %3, the others %4 x %5</source>
        <translation>槽位 %1 为 %2 x %3，其他槽位为 %4 x %5</translation>
    </message>
    <message>
        <source>slot %1 is %2 x %3, most others %4 x %5</source>
        <translation>槽位 %1 为 %2 x %3，多数其他槽位为 %4 x %5</translation>
    </message>
    <message>
        <source>wrote %1, %2 x %3</source>
        <translation>已写入 %1，%2 x %3</translation>
    </message>
    <message>
        <source>slot "%1": slots are numbered 1 to 8</source>
        <translation>槽位“%1”：槽位编号为 1 到 8</translation>
    </message>
    <message>
        <source>dither %1: blurred error %2</source>
        <translation>抖动 %1：模糊后误差 %2</translation>
    </message>
    <message>
        <source>%1: the crop at %2,%3, %4 x %5, where plain truncation bands most</source>
        <translation>%1：放大图取自 %2,%3，%4 x %5，直接截断时色带最明显处</translation>
    </message>
    <message>
        <source>cannot load the picture module %1: %2</source>
        <translation>无法载入图片模块 %1：%2</translation>
    </message>
    <message>
        <source>the program's own path is unknown (no /proc)</source>
        <translation>不知道程序自身的路径（没有 /proc）</translation>
    </message>
    <message>
        <source>it is of another build of bootpane-cli</source>
        <translation>它来自另一次构建的 bootpane-cli</translation>
    </message>
</context>
<context>
    <name>Convert</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>slot %1</source>
        <translation>槽位 %1</translation>
    </message>
    <message>
        <source>slots are numbered 1 to %1</source>
        <translation>槽位编号为 1 到 %1</translation>
    </message>
    <message>
        <source>size "%1"</source>
        <translation>尺寸“%1”</translation>
    </message>
    <message>
        <source>expected WIDTHxHEIGHT, such as 800x480</source>
        <translation>应为 宽x高，例如 800x480</translation>
    </message>
    <message>
        <source>fit "%1"</source>
        <translation>适配方式“%1”</translation>
    </message>
    <message>
        <source>expected cover, contain or stretch</source>
        <translation>应为 cover、contain 或 stretch</translation>
    </message>
    <message>
        <source>dither "%1"</source>
        <translation>抖动方式“%1”</translation>
    </message>
    <message>
        <source>expected none, ordered or diffusion</source>
        <translation>应为 none、ordered 或 diffusion</translation>
    </message>
    <message>
        <source>colour "%1"</source>
        <translation>颜色“%1”</translation>
    </message>
    <message>
        <source>expected a colour name such as black or navy, or #rrggbb</source>
        <translation>应为 black、navy 这样的颜色名，或 #rrggbb</translation>
    </message>
    <message>
        <source>the entry holds no picture</source>
        <translation>这一项没有图片</translation>
    </message>
    <message>
        <source>the entry's size %1 x %2 is not a picture's</source>
        <translation>这一项的尺寸 %1 x %2 不是图片的尺寸</translation>
    </message>
    <message>
        <source>the file holds only 1 entry</source>
        <translation>文件中只有 1 项</translation>
    </message>
    <message>
        <source>the file holds only %1 entries</source>
        <translation>文件中只有 %1 项</translation>
    </message>
    <message>
        <source>size %1 x %2</source>
        <translation>尺寸 %1 x %2</translation>
    </message>
    <message>
        <source>each side must be at least 1</source>
        <translation>每边至少为 1</translation>
    </message>
    <message>
        <source>the picture is damaged (%1)</source>
        <translation>图片已损坏（%1）</translation>
    </message>
    <message>
        <source>the picture is damaged, or of a kind Qt does not read</source>
        <translation>图片已损坏，或是 Qt 不能读的类型</translation>
    </message>
    <message>
        <source>the picture is damaged, or a kind of %1 Qt does not read</source>
        <translation>图片已损坏，或是 Qt 不能读的一种 %1</translation>
    </message>
    <message>
        <source>premature end of data</source>
        <translation>数据提前结束</translation>
    </message>
    <message>
        <source>the picture takes more memory to decode than convert allows (%1 MiB)</source>
        <translation>解码这张图片所需的内存超过 convert 允许的上限（%1 MiB）</translation>
    </message>
    <message>
        <source>a PNG may be at most 1000000 pixels wide and high</source>
        <translation>PNG 的宽和高至多为 1000000 像素</translation>
    </message>
    <message>
        <source>error diffusion takes at most %1 pixels in a row</source>
        <translation>误差扩散每行至多 %1 个像素</translation>
    </message>
</context>
<context>
    <name>Kind</name>
    <message>
        <source>a Windows program file</source>
        <translation> Windows 程序文件</translation>
    </message>
    <message>
        <source>a PNG picture</source>
        <translation> PNG 图片</translation>
    </message>
    <message>
        <source>a JPEG picture</source>
        <translation> JPEG 图片</translation>
    </message>
    <message>
        <source>a GIF picture</source>
        <translation> GIF 图片</translation>
    </message>
    <message>
        <source>a BMP picture</source>
        <translation> BMP 图片</translation>
    </message>
    <message>
        <source>a ZIP archive</source>
        <translation> ZIP 压缩包</translation>
    </message>
    <message>
        <source>a RAR archive</source>
        <translation> RAR 压缩包</translation>
    </message>
    <message>
        <source>a 7z archive</source>
        <translation> 7z 压缩包</translation>
    </message>
    <message>
        <source>a gzip file</source>
        <translation> gzip 文件</translation>
    </message>
</context>
<context>
    <name>Limits</name>
    <message>
        <source>Slot %1: %2</source>
        <translation>槽位 %1：%2</translation>
    </message>
    <message>
        <source>a negative size, %1 x %2</source>
        <translation>尺寸为负：%1 x %2</translation>
    </message>
    <message>
        <source>an image of %1 x %2 pixels cannot be held (at most %3 pixels)</source>
        <translation>无法容纳 %1 x %2 像素的图像（至多 %3 像素）</translation>
    </message>
    <message>
        <source>an image of %1 x %2 pixels cannot be held (at most %3 pixels in a row)</source>
        <translation>无法容纳 %1 x %2 像素的图像（每行至多 %3 像素）</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Missing value after '%1'.</source>
        <translation>“%1”之后缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after '%1'.</source>
        <translation>“%1”之后的异常值。</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>I/O error %1</source>
        <translation>I/O 错误 %1</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>文件名无效</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>打开的文件过多</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>拒绝访问文件</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>读取超出文件末尾</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>数字输入无效</translation>
    </message>
    <message>
        <source>Division by zero</source>
        <translation>除数为零</translation>
    </message>
    <message>
        <source>Stream read error</source>
        <translation>流读取错误</translation>
    </message>
    <message>
        <source>Bitmap image is not valid</source>
        <translation>位图图像无效</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>内存不足</translation>
    </message>
</context>
</TS>