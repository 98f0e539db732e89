import type { Translate } from '../i18n';
import type { WatermarkPosition } from '../storage/publishSettings';

/** The margin means nothing for a centred watermark; its slider is then disabled. */
export function marginApplies(position: WatermarkPosition): boolean {
  return position !== 'center';
}

export function opacityLabel(translate: Translate, opacity: number): string {
  return translate('watermark.opacity', { value: opacity });
}

export function sizeLabel(translate: Translate, scale: number): string {
  return translate('watermark.size', { value: scale });
}

/** The margin's label, with the not-applicable note (which begins with its own blank) for "center". */
export function marginLabel(
  translate: Translate,
  margin: number,
  position: WatermarkPosition,
): string {
  const label = translate('watermark.margin', { value: margin });
  return marginApplies(position) ? label : label + translate('watermark.marginNotApplicable');
}

export function maxDimensionLabel(translate: Translate, maxDimension: number): string {
  return translate('size.maxDimension', { value: maxDimension });
}
