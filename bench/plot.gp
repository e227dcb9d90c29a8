# The bench's figures (bench.csv of uninstall_bench --csv) as a log-log plot: processor time
# against the factor, one colour per run, its cat floor dashed in the same colour.
# Usage: gnuplot -e "csv='bench.csv'; out='performance.png'" bench/plot.gp
set datafile separator ","
set terminal pngcairo size 900,600 noenhanced
set output out
set logscale xy
set xlabel "factor N (inputs scaled by N)"
set ylabel "processor time (s)"
set title "Processor time against size, and cat of the same inputs"
set key top left
set grid
set xrange [0.8:130]
runs = "silent script gui choice prepare onefolder"
rows(run) = sprintf("< grep ',%s,' '%s'", run, csv)
plot for [i=1:words(runs)] rows(word(runs,i)) using 1:5 \
       with linespoints lw 2 pt 7 lc i title word(runs,i), \
     for [i=1:words(runs)] rows(word(runs,i)) using 1:4 \
       with linespoints dt 2 pt 6 lc i title "cat of ".word(runs,i)." inputs"
