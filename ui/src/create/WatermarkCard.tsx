import { translate } from '../i18n';
import { marginApplies, marginLabel, opacityLabel, sizeLabel } from './sliderLabels';
import { watermarkPositions, watermarkTextLimit, type WatermarkPosition } from '../storage/publishSettings';
import type { WatermarkSettings } from './watermarkPreset';

export interface WatermarkCardProps {
  settings: WatermarkSettings;
  onChange: (change: Partial<WatermarkSettings>) => void;
  onPickLogo: () => void;
}

const positionHints: Partial<Record<WatermarkPosition, 'watermark.autoPositionHint' | 'watermark.randomPositionHint'>> = {
  auto: 'watermark.autoPositionHint',
  random: 'watermark.randomPositionHint',
};

export function WatermarkCard({ settings, onChange, onPickLogo }: WatermarkCardProps) {
  // Any kind but "text" is drawn as a logo, as the publish treats it.
  const isText = settings.kind === 'text';
  const hint = positionHints[settings.position];
  const marginEnabled = marginApplies(settings.position);
  return (
    <section className="card">
      <h2>{translate('watermark.sectionTitle')}</h2>
      <div className="row">
        <label className="format-checkbox">
          <input type="radio" name="watermark-kind" checked={isText} onChange={() => onChange({ kind: 'text' })} />
          {translate('watermark.kindText')}
        </label>
        <label className="format-checkbox">
          <input type="radio" name="watermark-kind" checked={!isText} onChange={() => onChange({ kind: 'logo' })} />
          {translate('watermark.kindLogo')}
        </label>
      </div>
      {isText ? (
        <input
          type="text"
          className="text-input"
          value={settings.text}
          placeholder={translate('watermark.textPlaceholder')}
          maxLength={watermarkTextLimit}
          onChange={(event) => onChange({ text: event.target.value })}
        />
      ) : (
        <div className="row">
          <button type="button" onClick={onPickLogo}>
            {translate('watermark.pickLogo')}
          </button>
          <span className="path">{settings.logoPath || translate('watermark.noLogoChosen')}</span>
        </div>
      )}
      <div className="grid">
        <label>
          {translate('watermark.position')}
          <select
            value={settings.position}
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
        <label>
          {opacityLabel(translate, settings.opacity)}
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            value={settings.opacity}
            onChange={(event) => onChange({ opacity: Number(event.target.value) })}
          />
        </label>
        <label>
          {sizeLabel(translate, settings.scale)}
          <input
            type="range"
            min={20}
            max={75}
            step={1}
            value={settings.scale}
            onChange={(event) => onChange({ scale: Number(event.target.value) })}
          />
        </label>
        <label className={marginEnabled ? undefined : 'disabled'}>
          {marginLabel(translate, settings.margin, settings.position)}
          <input
            type="range"
            min={0}
            max={10}
            step={1}
            value={settings.margin}
            disabled={!marginEnabled}
            onChange={(event) => onChange({ margin: Number(event.target.value) })}
          />
        </label>
      </div>
    </section>
  );
}
