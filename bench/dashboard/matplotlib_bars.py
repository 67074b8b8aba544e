# The peer of chart_bench: the same grouped bar chart (12 categories, 3 series, legend, value
# labels) saved as PNG n times with the Agg backend. Prints the milliseconds of the n charts.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

count = int(sys.argv[1])
folder = sys.argv[2]
categories = [f"Category {index + 1}" for index in range(12)]
series = [[(index * 37 + offset * 11) % 90 + 10 for index in range(12)] for offset in range(3)]
colours = ["#336699", "#99ccff", "#999933"]

start = time.perf_counter()
for chart in range(count):
    figure, axes = plt.subplots(figsize=(5, 9), dpi=96)
    height = 0.27
    for number, values in enumerate(series):
        positions = [index + (number - 1) * height for index in range(12)]
        bars = axes.barh(positions, values, height=height, color=colours[number], edgecolor="black",
                         label=f"Series {number + 1}")
        axes.bar_label(bars, labels=[f"Series {number + 1}"] * 12, padding=5, fontsize=8)
    axes.set_yticks(range(12), categories)
    axes.xaxis.tick_top()
    axes.grid(axis="x")
    axes.legend(loc="center left", bbox_to_anchor=(1.02, 0.5))
    figure.savefig(f"{folder}/bars_{chart}.png", bbox_inches="tight")
    plt.close(figure)
print(f"{(time.perf_counter() - start) * 1000:.1f}")
