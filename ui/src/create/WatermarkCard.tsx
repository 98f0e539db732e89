import { PathText } from '../frame/PathText';
import { translate } from '../i18n';
import {
  watermarkPositions,
  watermarkRanges,
  watermarkTextLimit,
  type WatermarkPosition,
} from '../storage/publishSettings';
import { Slider } from './Slider';
import { marginApplies, marginLabel, opacityLabel, sizeLabel } from './sliderLabels';
import type { WatermarkSettings } from './watermarkPreset';

export interface WatermarkCardProps {
  watermark: WatermarkSettings;
  onChange: (change: Partial<WatermarkSettings>) => void;
  onPickLogo: () => void;
}

const positionHints: Partial<
  Record<WatermarkPosition, 'watermark.autoPositionHint' | 'watermark.randomPositionHint'>
> = {
  auto: 'watermark.autoPositionHint',
  random: 'watermark.randomPositionHint',
};

export function WatermarkCard({ watermark, onChange, onPickLogo }: WatermarkCardProps) {
  // Any kind but "text" is drawn as a logo, as the publish treats it.
  const isText = watermark.kind === 'text';
  const hint = positionHints[watermark.position];
  const marginEnabled = marginApplies(watermark.position);
  return (
    <section className="card">
      <h2>{translate('watermark.sectionTitle')}</h2>
      <div className="row">
        <label className="format-checkbox">
          <input
            type="radio"
            name="watermark-kind"
            checked={isText}
            onChange={() => onChange({ kind: 'text' })}
          />
          {translate('watermark.kindText')}
        </label>
        <label className="format-checkbox">
          <input
            type="radio"
            name="watermark-kind"
            checked={!isText}
            onChange={() => onChange({ kind: 'logo' })}
          />
          {translate('watermark.kindLogo')}
        </label>
      </div>
      {isText ? (
        <input
          type="text"
          className="text-input"
          value={watermark.text}
          placeholder={translate('watermark.textPlaceholder')}
          maxLength={watermarkTextLimit}
          onChange={(event) => onChange({ text: event.target.value })}
        />
      ) : (
        <div className="row">
          <button type="button" onClick={onPickLogo}>
            {translate('watermark.pickLogo')}
          </button>
          <PathText>{watermark.logoPath || translate('watermark.noLogoChosen')}</PathText>
        </div>
      )}
      <div className="grid">
        <label>
          {translate('watermark.position')}
          <select
            value={watermark.position}
            onChange={(event) => onChange({ position: event.target.value as WatermarkPosition })}
          >
            {watermarkPositions.map((position) => (
              <option key={position} value={position}>
                {translate(`positions.${position}`)}
              </option>
            ))}
          </select>
          {hint && <span className="hint">{translate(hint)}</span>}
        </label>
        <Slider
          label={opacityLabel(translate, watermark.opacity)}
          range={watermarkRanges.opacity}
          value={watermark.opacity}
          onChange={(opacity) => onChange({ opacity })}
        />
        <Slider
          label={sizeLabel(translate, watermark.scale)}
          range={watermarkRanges.scale}
          value={watermark.scale}
          onChange={(scale) => onChange({ scale })}
        />
        <Slider
          label={marginLabel(translate, watermark.margin, watermark.position)}
          range={watermarkRanges.margin}
          value={watermark.margin}
          disabled={!marginEnabled}
          onChange={(margin) => onChange({ margin })}
        />
      </div>
    </section>
  );
}
